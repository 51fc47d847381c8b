// Writes the renderer's placeholder picture into the folder given as argument:
// "CORRUPT_FRAME.png" (shown for a frame that could not be decoded: a warning sign over a
// broken frame). 256 x 256 RGBA, in the program's palette: dark blue-grey ground (6, 11, 14)
// with white and light grey marks, edges antialiased by 4 x 4 supersampling. The picture
// shown while no movie is open, "ICON_PLAYER.png", is drawn from its SVG source with the
// other pictures of the bundle.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr int kSamples = 4;

struct Colour {
  double r, g, b;
};
constexpr Colour kGround{6, 11, 14};
constexpr Colour kWhite{255, 255, 255};
constexpr Colour kGrey{170, 178, 184};

// A shape: true when the point (in pixels, y down) is inside.
using Shape = std::function<bool(double, double)>;

struct Layer {
  Shape shape;
  Colour colour;
};

Shape rounded_square(double x0, double y0, double x1, double y1, double radius) {
  return [=](double x, double y) {
    const double cx = std::clamp(x, x0 + radius, x1 - radius),
                 cy = std::clamp(y, y0 + radius, y1 - radius);
    return x >= x0 && x <= x1 && y >= y0 && y <= y1 && std::hypot(x - cx, y - cy) <= radius;
  };
}

Shape ring(double cx, double cy, double outer, double inner) {
  return [=](double x, double y) {
    const double d = std::hypot(x - cx, y - cy);
    return d <= outer && d >= inner;
  };
}

Shape disc(double cx, double cy, double r) { return ring(cx, cy, r, -1); }

// Inside a triangle: the same side of all three edges.
Shape triangle(double ax, double ay, double bx, double by, double cx, double cy) {
  return [=](double x, double y) {
    const double d1 = (x - bx) * (ay - by) - (ax - bx) * (y - by);
    const double d2 = (x - cx) * (by - cy) - (bx - cx) * (y - cy);
    const double d3 = (x - ax) * (cy - ay) - (cx - ax) * (y - ay);
    const bool neg = d1 < 0 || d2 < 0 || d3<0, pos = d1> 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
  };
}

Shape rect(double x0, double y0, double x1, double y1) {
  return [=](double x, double y) { return x >= x0 && x <= x1 && y >= y0 && y <= y1; };
}

Shape minus(Shape a, Shape b) {
  return [=](double x, double y) { return a(x, y) && !b(x, y); };
}

// Layers painted in order over a transparent picture; the ground is the first layer.
std::vector<uint8_t> render(const std::vector<Layer>& layers) {
  std::vector<uint8_t> px(size_t(kSize) * kSize * 4);
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = 0; sy < kSamples; ++sy)
        for (int sx = 0; sx < kSamples; ++sx) {
          const double fx = x + (sx + 0.5) / kSamples, fy = y + (sy + 0.5) / kSamples;
          const Colour* c = nullptr;
          for (const Layer& l : layers)
            if (l.shape(fx, fy)) c = &l.colour;
          if (c) r += c->r, g += c->g, b += c->b, a += 1;
        }
      uint8_t* p = &px[(size_t(y) * kSize + x) * 4];
      // Straight alpha: the colour is the mean of the covered samples.
      p[0] = uint8_t(a ? std::lround(r / a) : 0);
      p[1] = uint8_t(a ? std::lround(g / a) : 0);
      p[2] = uint8_t(a ? std::lround(b / a) : 0);
      p[3] = uint8_t(std::lround(a * 255 / (kSamples * kSamples)));
    }
  return px;
}

bool write_png(const std::string& path, const std::vector<uint8_t>& px) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, kSize, kSize, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < kSize; ++y) png_write_row(png, &px[size_t(y) * kSize * 4]);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return std::fclose(f) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s output_folder\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  const Shape ground = rounded_square(8, 8, 248, 248, 40);

  // Corrupt frame: a light grey frame broken by a diagonal gap, a white warning sign on it.
  const Shape frame =
      minus(minus(rect(40, 64, 216, 192), rect(52, 76, 204, 180)),
            [](double x, double y) { return std::fabs((x - 128) + (y - 128) * 0.6) < 5; });
  const std::vector<Layer> corrupt = {
      {ground, kGround},
      {frame, kGrey},
      {minus(triangle(128, 70, 72, 170, 184, 170), triangle(128, 90, 88, 160, 168, 160)), kWhite},
      {rect(123, 108, 133, 140), kWhite},
      {disc(128, 150, 6), kWhite},
  };
  if (!write_png(dir + "/CORRUPT_FRAME.png", render(corrupt))) {
    std::fprintf(stderr, "cannot write the pictures into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
