// Input check and drawing shared by the guide filters.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "processing/video/filter_guide.h"

#include "media/console/engine_console.h"

namespace {

// c in 0..1 to 0..max, halves away from zero; NaN gives 0.
uint32_t to_int(float c, float max) {
  // Values of 1 and above are capped before the multiplication, so the result always fits the
  // target depth. 0.5 gives 127.5 and so 128 at 8 bits, and 32768 at 16 bits.
  if (c >= 1.0f) return static_cast<uint32_t>(max);
  if (!(c > 0.0f)) return 0;
  return static_cast<uint32_t>(std::lround(c * max));
}

// 0 marks an unsupported format: the input check throws on it and draw_rect_outline draws nothing.
uint32_t bytes_per_pixel(PixFmt fmt) {
  switch (fmt) {
    case PIX_FMT_PACKED_RGBA8:
    case PIX_FMT_PACKED_RGBX8:
      return 4;
    case PIX_FMT_PACKED_RGBA16_LE:
    case PIX_FMT_PACKED_RGBX16_LE:
      return 8;
    case PIX_FMT_PACKED_RGBA32F_LE:
    case PIX_FMT_PACKED_RGBX32F_LE:
      return 16;
    default:
      return 0;
  }
}

// W x m rounded half away from zero; 0 when not above 0, at most `limit`.
int64_t scaled_coord(float v, uint32_t limit) {
  // Written as a negated comparison so that NaN also gives 0.
  if (!(v > 0.0f)) return 0;
  const double r = std::round(static_cast<double>(v));
  // The limit is applied while the value is still a double, so a huge or infinite one never
  // reaches the integer cast.
  return r > limit ? limit : static_cast<int64_t>(r);
}

}  // namespace

GuideColor guide_color_make(const float rgba[4]) {
  GuideColor c{};
  for (int i = 0; i < 4; ++i) {
    // The float copy is not clamped: 1.5 stays 1.5 here but becomes 65535 and 255 in the integer
    // depths.
    c.f[i] = rgba[i];
    c.c16[i] = static_cast<uint16_t>(to_int(rgba[i], 65535.0f));
    c.c8[i] = static_cast<uint8_t>(to_int(rgba[i], 255.0f));
  }
  return c;
}

VideoFrame* filter_guide_check_input(const VideoFilter* filter) {
  VideoFrame* in = video_filter_input0(filter);
  if (!in->is_raw || in->data_descriptor != VIDEO_DATA_RAW)
    throw std::runtime_error("Filter Safe Area : Unsupported pixel data");
  const uint32_t bpp = bytes_per_pixel(in->pix_fmt);
  if (bpp == 0) {
    engine_printf("Error, unknown pix fmt : %u\n", in->pix_fmt);
    throw std::runtime_error("Filter Safe area : unsupported pix fmt");
  }
  // An empty picture is accepted without a plane. Otherwise the linesize must cover a full row,
  // which also rules out negative values before the cast to unsigned. The last row may end right
  // after its pixels, without padding.
  if (in->width > 0 && in->height > 0) {
    const uint64_t row = uint64_t{in->width} * bpp;
    if (!in->data[0] || in->linesize[0] < static_cast<int64_t>(row) ||
        in->data_size[0] < (uint64_t{in->height} - 1) * static_cast<uint64_t>(in->linesize[0]) + row)
      throw std::runtime_error("Filter Safe Area : Unsupported pixel data");
  }
  return in;
}

void filter_guide_draw_rect(VideoFrame* frame, const GuideColor& color, float margin) {
  const float w = static_cast<float>(frame->width), h = static_cast<float>(frame->height);
  const int64_t left = scaled_coord(w * margin, frame->width);
  const int64_t right = scaled_coord(w - w * margin, frame->width);
  const int64_t top = scaled_coord(h * margin, frame->height);
  const int64_t bottom = scaled_coord(h - h * margin, frame->height);
  if (right <= left) throw std::runtime_error("Can't draw safe area (invalid right coord)");
  if (bottom <= top) throw std::runtime_error("Can't draw safe area (invalid bottom coord)");
  // Pictures are far below 2^31 pixels on a side (a plane's size is 32-bit).
  draw_rect_outline(frame, static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                    static_cast<int32_t>(bottom), color);
}

void draw_rect_outline(VideoFrame* frame, int32_t left, int32_t top, int32_t right, int32_t bottom,
                       const GuideColor& color) {
  const int64_t w = frame->width, h = frame->height;
  // Needed before the clamping below, which would give -1 for a size of 0.
  if (w == 0 || h == 0) return;
  const uint32_t bpp = bytes_per_pixel(frame->pix_fmt);
  uint8_t pixel[16];
  if (bpp == 4) {
    std::memcpy(pixel, color.c8, 4);
  } else if (bpp == 8) {
    std::memcpy(pixel, color.c16, 8);
  } else if (bpp == 16) {
    std::memcpy(pixel, color.f, 16);
  } else {
    return;
  }
  auto inside = [](int64_t v, int64_t n) { return v >= 0 && v < n; };
  auto clamp = [](int64_t v, int64_t n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); };
  // Clamped values bound the loops, while the unclamped ones decide below whether an edge is drawn
  // at all. With right = 2000 in a 1920-pixel picture, r is 1919 but no right edge appears, so a
  // clipped outline is not closed along the border.
  const int64_t l = clamp(left, w), r = clamp(right, w), t = clamp(top, h), b = clamp(bottom, h);
  uint8_t* base = frame->data[0];
  const int64_t stride = frame->linesize[0];
  // Both line helpers stop before their end coordinate, and reversed corners give an empty loop.
  // memcpy writes whole pixels without asking the row for any alignment.
  auto hline = [&](int64_t y) {
    uint8_t* p = base + y * stride + l * bpp;
    for (int64_t x = l; x < r; ++x, p += bpp) std::memcpy(p, pixel, bpp);
  };
  auto vline = [&](int64_t x) {
    uint8_t* p = base + t * stride + x * bpp;
    for (int64_t y = t; y < b; ++y, p += stride) std::memcpy(p, pixel, bpp);
  };
  if (inside(top, h)) hline(t);
  if (inside(bottom, h)) hline(b);
  if (inside(left, w)) vline(l);
  if (inside(right, w)) vline(r);
}
