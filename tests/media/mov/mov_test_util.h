// Opening movies in tests: the record, the console lines printed while opening and the
// error text when the opening failed.
#pragma once

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "media/mov/mov_demuxer.h"

namespace pelmo::testing {

struct MovOpen {
  Mov_Demuxer d;
  std::string out;    // console output of the opening
  std::string error;  // runtime error text; empty when the movie opened

  explicit MovOpen(const std::string& path, uint64_t flags = 0) {
    mov_demuxer_init(&d);
    const MovDemuxerOpenParams params{path.c_str(), flags, {60, 1}};
    ::testing::internal::CaptureStdout();
    try {
      mov_demuxer_open(&d, params);
    } catch (const std::runtime_error& e) {
      error = e.what();
    }
    out = ::testing::internal::GetCapturedStdout();
  }
  ~MovOpen() {
    mov_demuxer_close_file(&d);
    mov_demuxer_free(&d);
  }
  MovOpen(const MovOpen&) = delete;
  MovOpen& operator=(const MovOpen&) = delete;

  bool printed(const std::string& text) const { return out.find(text) != std::string::npos; }
};

}  // namespace pelmo::testing
