#include "app/audio/audio_meters_geometry.h"

namespace pelmo::app {
namespace {

// Positions of the scale's marks from the top: 0, -3, -6, -12 ... -48 dB.
constexpr double kMarkT[10] = {0, 0.0625, 0.125, 0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1};

struct QuadWriter {
  MeterVertex* out;
  float sx, sy;
  // A rectangle in drawable pixels from the top-left corner.
  void quad(double x0, double y0, double w, double h) {
    const float left = float(x0 * sx - 1.0);
    const float right = float(left + w * sx);
    const float top = float(1.0 - y0 * sy);
    const float bottom = float(top - h * sy);
    *out++ = {right, bottom, 1, 1};
    *out++ = {left, bottom, 0, 1};
    *out++ = {left, top, 0, 0};
    *out++ = {right, bottom, 1, 1};
    *out++ = {left, top, 0, 0};
    *out++ = {right, top, 1, 0};
  }
  void scale(uint32_t height, double minor_x) {
    for (int k = 0; k < 9; ++k) {
      quad(0, audio_meters_mark_y(kMarkT[k], height), 10, 2);
      for (int m = 1; m <= 2; ++m) {
        const double t = kMarkT[k] + (kMarkT[k + 1] - kMarkT[k]) * m / 3.0;
        quad(minor_x, 1.0 + (height - 2.0) * t, 6, 2);
      }
    }
    quad(0, audio_meters_mark_y(1.0, height), 10, 2);
  }
};

}  // namespace

double audio_meters_mark_y(double t, uint32_t height) {
  return t < 1.0 ? 1.0 + (height - 2.0) * t : height - 2.0;
}

AudioMetersGeometry audio_meters_geometry(uint32_t width, uint32_t height) {
  AudioMetersGeometry g;
  g.pixel_size[0] = 2.0f / float(width);
  g.pixel_size[1] = 2.0f / float(height);
  QuadWriter w{g.vertices.data(), g.pixel_size[0], g.pixel_size[1]};
  w.quad(0, 0, kMeterWidth, height);           // the bar
  w.quad(0, height - 1.0, kMeterWidth, 1);     // the held-peak line, bottom row
  w.scale(height, 4);                          // left scale, minors next to the meters
  for (double t : kMarkT) w.quad(4, audio_meters_mark_y(t, height), 6, 2);
  w.scale(height, 0);                          // right scale
  return g;
}

}  // namespace pelmo::app
