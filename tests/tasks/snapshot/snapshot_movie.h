// Movies for the snapshot tests: one HAP Alpha frame written by ffmpeg (an alpha ramp
// from left to right over a colour that changes from top to bottom), put into movies of
// our own writer with any rate, timecode and crop box.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fixtures/hap_writer.h"
#include "fixtures/mov_writer.h"
#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"

namespace pelmo::testing {

inline constexpr uint32_t kSnapWidth = 64, kSnapHeight = 48;

// The frame's encoded bytes and its pixels as ffmpeg decodes them (straight RGBA).
struct HapAlphaFrame {
  Bytes sample;
  Bytes rgba;
};

inline HapAlphaFrame make_hap_alpha_frame(const TempDir& dir) {
  const std::string movie = dir.file("ffmpeg_alpha.mov");
  ffmpeg({"-f", "lavfi", "-i", "color=c=black:size=64x48:rate=25,format=rgba", "-frames:v", "1", "-vf",
          "geq=r='255':g='40+3*Y':b='200-2*Y':a='X*255/63'", "-c:v", "hap", "-format", "hap_alpha", movie});
  HapAlphaFrame f;
  f.sample = hap_movie_frames(movie).at(0);
  const std::string raw = dir.file("ffmpeg_alpha.rgba");
  ffmpeg({"-i", movie, "-f", "rawvideo", "-pix_fmt", "rgba", raw});
  f.rgba = read_file(raw);
  return f;
}

struct SnapMovieOptions {
  uint32_t frames = 3;
  uint32_t timescale = 25000, frame_duration = 1000;  // 25 fps
  std::optional<MovTimecodeTrack> timecode;
  std::vector<MovBytes> udta;
};

inline void write_snap_movie(const std::string& path, const Bytes& sample, const SnapMovieOptions& o = {}) {
  MovSpec spec;
  MovVideoTrack track;
  track.codec = "Hap5";
  track.width = kSnapWidth;
  track.height = kSnapHeight;
  track.depth = 32;
  track.timescale = o.timescale;
  track.stts = {{o.frames, o.frame_duration}};
  for (uint32_t i = 0; i < o.frames; ++i) track.frames.push_back(sample);
  spec.video.push_back(track);
  if (o.timecode) spec.timecode.push_back(*o.timecode);
  spec.udta = o.udta;
  mov_write(path, spec);
}

}  // namespace pelmo::testing
