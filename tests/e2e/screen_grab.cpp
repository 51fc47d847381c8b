// Screenshots of an X screen on demand, for the end-to-end tests' polling: one process per
// test session stays connected, so a screenshot costs one XGetImage instead of a program
// start. Each line read from stdin names a file, optionally followed by a rectangle
// "x y width height" of the screen; the root window (what the screen shows), or that part of
// it, is written there as an XWD file (24-bit TrueColor, 32 bits a pixel, no colour map; the
// window origin fields give where the part lies on the screen), then "ok" (or "error: ...")
// is answered on stdout.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <arpa/inet.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};
struct ImageDestroyer {
    void operator()(XImage* i) const { XDestroyImage(i); }
};
struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

// The XWD header: 25 big-endian 32-bit fields, followed by the window's name (none here).
std::vector<std::uint32_t> xwd_header(const XImage& image, int x, int y) {
    return {100, 7, ZPixmap, static_cast<std::uint32_t>(image.depth),
            static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height), 0,
            static_cast<std::uint32_t>(image.byte_order), static_cast<std::uint32_t>(image.bitmap_unit),
            static_cast<std::uint32_t>(image.bitmap_bit_order), static_cast<std::uint32_t>(image.bitmap_pad),
            static_cast<std::uint32_t>(image.bits_per_pixel), static_cast<std::uint32_t>(image.bytes_per_line),
            TrueColor, static_cast<std::uint32_t>(image.red_mask), static_cast<std::uint32_t>(image.green_mask),
            static_cast<std::uint32_t>(image.blue_mask), 8, 0, 0,
            static_cast<std::uint32_t>(image.width), static_cast<std::uint32_t>(image.height),
            static_cast<std::uint32_t>(x), static_cast<std::uint32_t>(y), 0};
}

struct Request {
    std::string path;
    int x = 0, y = 0, width = -1, height = -1;  // the whole screen when width < 0
};

Request parse(const std::string& line) {
    Request r;
    std::istringstream in(line);
    in >> r.path;
    if (!(in >> r.x >> r.y >> r.width >> r.height))
        r = Request{r.path};
    return r;
}

std::string write_screen(Display* display, const Request& request) {
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(display, root, &attributes))
        return "error: the root window's size is unknown";
    // The part asked for, kept inside the screen (XGetImage fails outside it).
    int x0 = 0, y0 = 0, x1 = attributes.width, y1 = attributes.height;
    if (request.width >= 0) {
        x0 = std::max(request.x, 0);
        y0 = std::max(request.y, 0);
        x1 = std::min(request.x + request.width, attributes.width);
        y1 = std::min(request.y + request.height, attributes.height);
    }
    if (x1 <= x0 || y1 <= y0)
        return "error: the rectangle lies outside the screen";
    const std::string& path = request.path;
    std::unique_ptr<XImage, ImageDestroyer> image(
        XGetImage(display, root, x0, y0, static_cast<unsigned>(x1 - x0), static_cast<unsigned>(y1 - y0),
                  AllPlanes, ZPixmap));
    if (!image)
        return "error: XGetImage failed";
    if (image->bits_per_pixel != 32 && image->bits_per_pixel != 24)
        return "error: the screen has " + std::to_string(image->bits_per_pixel) + " bits per pixel";
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "wb"));
    if (!file)
        return "error: cannot write " + path;
    std::vector<std::uint32_t> header = xwd_header(*image, x0, y0);
    for (std::uint32_t& field : header)
        field = htonl(field);
    const std::size_t bytes = static_cast<std::size_t>(image->bytes_per_line) * image->height;
    if (std::fwrite(header.data(), sizeof(std::uint32_t), header.size(), file.get()) != header.size() ||
        std::fwrite(image->data, 1, bytes, file.get()) != bytes || std::fflush(file.get()) != 0)
        return "error: writing " + path + " failed";
    return "ok";
}

}  // namespace

int main() {
    std::unique_ptr<Display, DisplayCloser> display(XOpenDisplay(nullptr));
    if (!display) {
        std::cerr << "screen_grab: cannot open the display\n";
        return 1;
    }
    std::string line;
    while (std::getline(std::cin, line)) {
        std::cout << write_screen(display.get(), parse(line)) << std::endl;
    }
    return 0;
}
