// The fixed geometry of the meters' drawing, in normalised device coordinates of a
// drawable of a given pixel size: one meter bar, one held-peak line, the left scale, the
// marks between two meters and the right scale, as quads of two triangles. The drawing
// moves them into place with an offset per draw, so the buffer depends only on the size.
#pragma once

#include <array>
#include <cstdint>

namespace pelmo::app {

struct MeterVertex {
  float x, y;  // normalised device coordinates, y up
  float u, v;  // v is 0 at the top of a quad, 1 at its bottom
};

inline constexpr uint32_t kMeterVertexCount = 408;
// Ranges of the buffer: first vertex and count.
inline constexpr uint32_t kMeterBarFirst = 0, kMeterBarCount = 6;
inline constexpr uint32_t kPeakLineFirst = 6, kPeakLineCount = 6;
inline constexpr uint32_t kLeftScaleFirst = 12, kScaleCount = 168;
inline constexpr uint32_t kInterMarksFirst = 180, kInterMarksCount = 60;
inline constexpr uint32_t kRightScaleFirst = 240;

// Pixel layout of the drawing: meters 20 pixels wide on a pitch of 34, the first 15
// pixels from the left edge.
inline constexpr double kMeterFirstX = 15, kMeterPitch = 34, kMeterWidth = 20;

struct AudioMetersGeometry {
  float pixel_size[2] = {0, 0};  // 2 / width, 2 / height
  std::array<MeterVertex, kMeterVertexCount> vertices{};
};

// Left edge, in pixels, of meter i, of the marks right of meter i (between it and the
// next), and of the right scale for n meters.
inline double audio_meters_meter_x(uint64_t i) { return kMeterFirstX + kMeterPitch * double(i); }
inline double audio_meters_inter_marks_x(uint64_t i) { return 35 + kMeterPitch * double(i); }
inline double audio_meters_right_scale_x(uint64_t n) {
  return audio_meters_inter_marks_x(n > 0 ? n - 1 : 0) + 4;
}

// The geometry for a drawable of width x height pixels (both above 0).
AudioMetersGeometry audio_meters_geometry(uint32_t width, uint32_t height);

// Where a scale mark at position t (0 top, 1 bottom) starts, in pixels from the top.
double audio_meters_mark_y(double t, uint32_t height);

}  // namespace pelmo::app
