// Sound source tracks for the panels' tests: movie PCM tracks need no file; WAV tracks are
// written to a temporary folder.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "fixtures/temp_dir.h"
#include "fixtures/wav_writer.h"
#include "playback/audio/audio_src_track.h"

namespace pelmo::testing {

inline std::shared_ptr<AudioSrcTrack> movie_track(uint32_t index, std::vector<uint64_t> mapping,
                                                  const std::string& path = "/movies/clip.mov") {
  auto t = AudioSrcTrack::init_mov_pcm(path, index, uint32_t(mapping.size()), 48000, AUDIO_PCM_S16_LE,
                                       mapping.data(), 48000);
  EXPECT_FALSE(t->error()) << *t->error();
  return t;
}

inline std::shared_ptr<AudioSrcTrack> wav_track(const TempDir& dir, const std::string& name, uint16_t channels) {
  WavFmt fmt;
  fmt.channels = channels;
  const std::string path = dir.file(name);
  write_bytes(path, wav_build_simple(fmt, std::vector<uint8_t>(size_t(channels) * 2 * 480, 0)));
  auto t = AudioSrcTrack::init_with_wav_filepath(path);
  EXPECT_FALSE(t->error()) << *t->error();
  return t;
}

}  // namespace pelmo::testing
