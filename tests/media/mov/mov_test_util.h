// Opening movies in tests: the record, the console lines printed while opening and the
// error text when the opening failed; and where ffprobe finds the video packets.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixtures/run_tool.h"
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

// File offset and size of one video packet, as ffprobe gives them.
struct MovPacket {
  uint64_t pos;
  uint32_t size;
  bool operator==(const MovPacket&) const = default;
};

inline std::vector<MovPacket> ffprobe_video_packets(const std::string& path) {
  const ToolResult r = run_tool({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                 "packet=pos,size", "-of", "csv=p=0", path});
  EXPECT_EQ(r.exit_code, 0);
  std::vector<MovPacket> out;
  std::istringstream in(r.out);
  std::string line;
  while (std::getline(in, line)) {
    MovPacket p{};
    if (sscanf(line.c_str(), "%u,%lu", &p.size, &p.pos) == 2) out.push_back(p);
  }
  return out;
}

}  // namespace pelmo::testing
