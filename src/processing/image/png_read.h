// Reading PNG pictures into raw frames: a header probe, and a loader that reads the whole
// file and decodes it with a one-filter chain holding the PNG decode filter.
#pragma once

#include <cstdint>
#include <string>

#include "media/frame/video_frame.h"

struct PngHeaderInfo {
  uint32_t width, height;
  uint8_t has_alpha;  // colour type 4 (grey and alpha) or 6 (RGBA)
  uint32_t bit_depth;
  uint32_t channels;  // as libpng reports them
  uint8_t is_palette;
};

// Fills `info` (cleared by the caller) from the file's header. Throws "Can't open file : ...",
// "Fail to read png 1" / "2" / "3".
void image_file_read_png_header(const std::string& path, PngHeaderInfo* info);

// A new raw frame owned by the caller: "Packed RGBA8" or "Packed RGBX8"; with sixteen_bits
// allowed, a 16-bit file gives "Packed RGBA16 LE" or "Packed RGBX16 LE".
VideoFrame* image_file_load_png_ex(const std::string& path, bool sixteen_bits);
VideoFrame* image_file_load_png(const std::string& path);
