/*
 * Locates the movie's picture on the X root window by its green area, then polls a single pixel
 * row, decodes its eight blocks into a number from 0 to 255 and prints each change.
 * RowReader::calibrate must succeed before read, which relies on the bounds it stores.
 */
#include "screen_row_reader.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace pelmo::bench {
namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

struct RowReader {
  Display* dpy = nullptr;
  int x0 = 0, x1 = 0, y = 0;

  // The picture: the bounding box of its green half; the row read is the middle of the top half.
  bool calibrate() {
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes a;
    XGetWindowAttributes(dpy, root, &a);
    XImage* img = XGetImage(dpy, root, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!img) return false;
    int gx0 = a.width, gx1 = -1, gy0 = a.height, gy1 = -1;
    for (int yy = 0; yy < a.height; yy += 2)
      for (int xx = 0; xx < a.width; xx += 2) {
        const unsigned long p = XGetPixel(img, xx, yy);
        const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
        if (g > 200 && r < 60 && b < 60) {
          gx0 = std::min(gx0, xx), gx1 = std::max(gx1, xx);
          gy0 = std::min(gy0, yy), gy1 = std::max(gy1, yy);
        }
      }
    XDestroyImage(img);
    // With no green pixel the maxima stay at -1, so the differences are negative and this fails
    // too.
    if (gx1 - gx0 < 64 || gy1 - gy0 < 32) return false;
    // Both halves are equally tall: green rows 180 to 358 give 180 - 89 = 91.
    x0 = gx0, x1 = gx1, y = gy0 - (gy1 - gy0) / 2;
    return y >= 0;
  }

  // The frame number on the row now, or -1 when a block is neither white nor blue.
  int read(double* at) {
    const double t0 = steady_seconds();
    XImage* img = XGetImage(dpy, DefaultRootWindow(dpy), x0, y, unsigned(x1 - x0 + 1), 1, AllPlanes, ZPixmap);
    const double t1 = steady_seconds();
    *at = 0.5 * (t0 + t1);
    if (!img) return -1;
    int value = 0;
    // Sampling block centres avoids blurred edges: 639 pixels give w = 79.875, so block 0 is read
    // at 39 and block 7 at 599.
    const double w = double(x1 - x0 + 1) / 8;
    for (int k = 0; k < 8 && value >= 0; ++k) {
      const unsigned long p = XGetPixel(img, int((k + 0.5) * w), 0);
      const int r = int((p >> 16) & 255), g = int((p >> 8) & 255), b = int(p & 255);
      if (r > 180 && g > 180 && b > 180)
        value |= 1 << k;
      else if (!(b > 180 && r < 80 && g < 80))
        value = -1;
    }
    XDestroyImage(img);
    return value;
  }
};

}  // namespace

int read_screen(double seconds) {
  RowReader r;
  r.dpy = XOpenDisplay(nullptr);
  if (!r.dpy) return 1;
  const double end = steady_seconds() + seconds;
  while (!r.calibrate()) {
    if (steady_seconds() > end) return 1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::printf("ready %d %d %d\n", r.x0, r.x1, r.y);
  // The parent polls this output while the child runs and ends it with SIGTERM, which would lose
  // buffered lines.
  std::fflush(stdout);
  int last = -1;
  double previous_at = steady_seconds();
  while (steady_seconds() < end) {
    double at = 0;
    const int v = r.read(&at);
    if (v >= 0 && v != last) {
      std::printf("%d %.6f\n", v, 0.5 * (previous_at + at));
      std::fflush(stdout);
      last = v;
    }
    // Updated even after an unreadable or unchanged row, so a printed time spans just the last two
    // reads.
    previous_at = at;
    std::this_thread::sleep_for(std::chrono::microseconds(1500));
  }
  return 0;
}

}  // namespace pelmo::bench
