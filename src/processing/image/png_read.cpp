/*
 * Loads a PNG file from disk into a packed frame owned by the caller. The header is read first,
 * through its own opening of the file, to choose the output format and size; then the whole file
 * goes into a buffer frame and through a graph holding one decode filter. Failures are thrown as
 * exceptions after the files and frames held so far are released.
 */
#include "processing/image/png_read.h"

#include <png.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "processing/image/filter_png_decode.h"
#include "processing/video/video_filter.h"
#include "media/console/engine_console.h"

namespace {

// The caller passes errno by value, since building the message may change it.
[[noreturn]] void throw_open_error(const std::string& path, int err) {
  throw std::runtime_error("Can't open file : " + path + ". Error : " + std::to_string(err) + ". " +
                           std::strerror(err));
}

// 0 ok; 1, 2: a struct could not be created; 3: a libpng error. libpng leaves by long jump
// to the setjmp below: nothing here has a destructor.
int read_header_guarded(FILE* file, PngHeaderInfo* out) {
  png_structp png = png_create_read_struct("1.6.37", nullptr, nullptr, nullptr);
  if (!png) return 1;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return 2;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return 3;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  // These are the values as stored, with no transform applied: a 4-bit palette image reports one
  // channel of depth 4.
  out->width = png_get_image_width(png, info);
  out->height = png_get_image_height(png, info);
  const png_byte color_type = png_get_color_type(png, info);
  out->bit_depth = png_get_bit_depth(png, info);
  out->channels = png_get_channels(png, info);
  // Set from the colour type alone; transparency given by a tRNS chunk does not count.
  out->has_alpha = color_type == PNG_COLOR_TYPE_GRAY_ALPHA || color_type == PNG_COLOR_TYPE_RGB_ALPHA;
  out->is_palette = color_type == PNG_COLOR_TYPE_PALETTE;
  png_destroy_read_struct(&png, &info, nullptr);
  return 0;
}

// Closes the file when the loader throws part way through.
struct FileCloser {
  FILE* file = nullptr;
  ~FileCloser() {
    if (file) std::fclose(file);
  }
};

}  // namespace

void image_file_read_png_header(const std::string& path, PngHeaderInfo* info) {
  FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) throw_open_error(path, errno);
  // The status comes back as a number so that the file is closed before anything is thrown.
  const int r = read_header_guarded(file, info);
  std::fclose(file);
  if (r != 0) throw std::runtime_error("Fail to read png " + std::to_string(r));
}

VideoFrame* image_file_load_png(const std::string& path) { return image_file_load_png_ex(path, false); }

VideoFrame* image_file_load_png_ex(const std::string& path, bool sixteen_bits) {
  // Declared outside the try block so that the handler can free the frames.
  FileCloser file;
  VideoFrame* bytes = nullptr;
  VideoFrame* decoded = nullptr;
  FilterGraphPtr graph;
  try {
    PngHeaderInfo header{};
    image_file_read_png_header(path, &header);
    PixFmt fmt;
    // Sixteen bits need both the request and a 16-bit file: an 8-bit file stays at 8 bits even
    // when asked, and a 16-bit one is reduced when not.
    if (sixteen_bits && header.bit_depth == 16)
      fmt = header.has_alpha ? PIX_FMT_PACKED_RGBA16_LE : PIX_FMT_PACKED_RGBX16_LE;
    else
      fmt = header.has_alpha ? PIX_FMT_PACKED_RGBA8 : PIX_FMT_PACKED_RGBX8;
    graph.reset(filter_graph_alloc(1, 1));

    file.file = std::fopen(path.c_str(), "rb");
    if (!file.file) throw_open_error(path, errno);
    if (const int r = std::fseek(file.file, 0, SEEK_END); r != 0)
      throw std::runtime_error("Seek to end of file error (return != 0) : " + std::to_string(r) + ". ");
    const long size = std::ftell(file.file);
    if (size < 0) {
      const int err = errno;
      throw std::runtime_error("Can't get file size : Ftell return " + std::to_string(size) +
                               ". Error : " + std::to_string(err) + ". " + std::strerror(err));
    }
    if (static_cast<uint64_t>(size) >= 4294967295u) throw std::runtime_error("File is to big to be read");
    // Deflate shrinks data at most about 1032 times: a header claiming a picture its file
    // cannot hold is damaged, and must not make us allocate the picture.
    const uint64_t row_bytes = (uint64_t{header.width} * header.channels * header.bit_depth + 7) / 8;
    // The extra byte is the filter type stored before each row, and 1100 leaves a margin over
    // 1032. A 10000 x 10000 RGBA8 header gives 10000 * 40001 / 1100 = 363645, so a smaller file is
    // refused.
    if (uint64_t{header.height} * (row_bytes + 1) / 1100 > static_cast<uint64_t>(size))
      throw std::runtime_error("Error reading png file");

    bytes = video_frame_alloc();
    video_frame_alloc_buffer(bytes, static_cast<uint64_t>(size), VIDEO_DATA_PNG);
    if (const int r = std::fseek(file.file, 0, SEEK_SET); r != 0)
      throw std::runtime_error("Seek from start error (return != 0) : " + std::to_string(r) +
                               ". Offset from start : 0. ");
    const size_t got = std::fread(bytes->data[0], 1, static_cast<size_t>(size), file.file);
    if (got != static_cast<size_t>(size)) {
      engine_printf("Nb bytes read request : %ld. Nb bytes read : %zu\n", size, got);
      throw std::runtime_error("File read error");
    }
    std::fclose(file.file);
    // Cleared so that FileCloser does not close it a second time.
    file.file = nullptr;

    // The decoder compares this size with the header in the bytes just read, so a file replaced
    // between the two openings by one of another size fails instead of overrunning the frame.
    VideoFilterPtr decoder(filter_png_decode_create({header.width, header.height, fmt, header.has_alpha}));
    VideoFilter* dec = decoder.get();
    filter_graph_add(graph.get(), decoder);
    filter_graph_process(graph.get(), &bytes, 1);
    // Must come before the graph is released on return, or the frame would go with its filter.
    decoded = filter_png_decode_take_frame(dec);
    video_frame_free(&bytes);
    return decoded;
  } catch (...) {
    // Frees what was allocated so far and passes the original exception on unchanged.
    engine_printf("ERROR decoding png file\n");
    video_frame_free(&decoded);
    video_frame_free(&bytes);
    throw;
  }
}
