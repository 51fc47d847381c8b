/*
 * Decodes a PNG held in memory into a packed four-channel frame whose size and format were fixed
 * at creation. Process checks the signature, then png_decode_guarded makes the libpng calls that
 * can jump and returns a status, which process turns into frame flags and an exception. The frame
 * and its row pointers live in the private record; once a caller has taken the frame, the next run
 * allocates another.
 */
#include "processing/image/filter_png_decode.h"

#include <png.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <stdexcept>

#include "media/console/engine_console.h"

namespace {

// libpng compares this with the version of the library it runs with and creates no struct when the
// two are incompatible; png_decode_guarded then reports kPngNoMemory.
constexpr const char* kPngVersion = "1.6.37";

// The file bytes libpng reads from.
struct PngMemReader {
  const uint8_t* data;
  uint64_t size;
  // Never exceeds size, so size - offset in the read callback cannot wrap.
  uint64_t offset;
};

struct PngDecodePriv {
  VideoFrame* frame;  // null once taken
  uint32_t width, height;
  PixFmt out_pix_fmt;
  bool alpha_expected;
  png_bytep* rows;  // one pointer per row
};

// Results are returned as codes so that the exceptions are thrown in process, outside the function
// that holds the setjmp.
enum PngDecodeStatus {
  kPngOk,
  kPngNoMemory,
  kPngError,        // a libpng error, truncated data included
  kPngHeaderError,  // png_get_IHDR failed
  kPngResolution,
};

// The target must hold kVideoFilterErrorTextSize bytes; a longer value is cut and still ends in a
// zero.
void set_text(char* text, const char* value) {
  std::memset(text, 0, kVideoFilterErrorTextSize);
  std::snprintf(text, kVideoFilterErrorTextSize, "%s", value);
}

}  // namespace

// Copies the next bytes; asking past the end is a libpng error, which ends the run.
void filter_png_decode_read_callback(png_structp png, png_bytep dst, png_size_t length) {
  auto* reader = static_cast<PngMemReader*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding to the offset, which could overflow: at offset 96
  // of 100 bytes, a request for 8 exceeds the remaining 4 and fails.
  if (length > reader->size - reader->offset) png_error(png, "Read Error");
  std::memcpy(dst, reader->data + reader->offset, length);
  reader->offset += length;
}

namespace {

// All libpng calls of one decode. libpng reports errors by long jump to the setjmp below,
// so nothing here has a destructor and nothing read after the jump changes after setjmp.
PngDecodeStatus png_decode_guarded(PngDecodePriv* priv, PngMemReader* reader, char* error_text) {
  png_structp png = png_create_read_struct(kPngVersion, nullptr, nullptr, nullptr);
  if (!png) return kPngNoMemory;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return kPngNoMemory;
  }
  png_set_read_fn(png, reader, filter_png_decode_read_callback);
  // Any png_error after this point, the read callback's included, lands here. Both structs exist
  // by now, so one call frees them.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kPngError;
  }
  png_read_info(png, info);
  png_uint_32 width = 0, height = 0;
  int depth = 0, color_type = 0;
  if (png_get_IHDR(png, info, &width, &height, &depth, &color_type, nullptr, nullptr, nullptr) != 1) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kPngHeaderError;
  }
  // The frame and the row table were sized for the configured picture, so another size must stop
  // before any row is written.
  if (width != priv->width || height != priv->height) {
    png_destroy_read_struct(&png, &info, nullptr);
    return kPngResolution;
  }
  const bool out16 = priv->out_pix_fmt == PIX_FMT_PACKED_RGBA16_LE || priv->out_pix_fmt == PIX_FMT_PACKED_RGBX16_LE;
  // PNG stores 16-bit samples high byte first. For 8-bit output the low byte is dropped, so 0x12FF
  // becomes 0x12. Widening repeats the byte, 0xAB to 0xABAB, which reads the same in either byte
  // order and needs no swap.
  if (depth == 16) {
    if (out16)
      png_set_swap(png);  // little-endian samples
    else
      png_set_strip_16(png);
  } else if (out16) {
    png_set_expand_16(png);
  }
  if (color_type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (color_type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  // Must be requested along with the filler below: libpng adds filler to rows that still lack
  // alpha after this step, so transparency from a tRNS chunk is kept and other pixels become
  // opaque.
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_RGB || color_type == PNG_COLOR_TYPE_PALETTE)
    png_set_filler(png, out16 ? 65535 : 255, PNG_FILLER_AFTER);
  if (color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  // A mismatch leaves a text for the caller but does not stop the decode. The test uses the stored
  // colour type, so palette files give neither text and a tRNS chunk does not count as alpha.
  if ((color_type == PNG_COLOR_TYPE_GRAY || color_type == PNG_COLOR_TYPE_RGB) && priv->alpha_expected)
    set_text(error_text, "Alpha channel mismatch (No alpha found)");
  if ((color_type == PNG_COLOR_TYPE_GRAY_ALPHA || color_type == PNG_COLOR_TYPE_RGB_ALPHA) && !priv->alpha_expected)
    set_text(error_text, "Alpha channel mismatch (Alpha found)");
  png_set_interlace_handling(png);
  // Applies the requested transforms to the info, so that png_get_rowbytes below gives the size of
  // an output row, not of a stored one.
  png_read_update_info(png, info);
  // Every row must land inside its line of the output plane.
  VideoFrame* out = priv->frame;
  if (png_get_rowbytes(png, info) > static_cast<uint64_t>(out->linesize[0])) png_error(png, "Unexpected row size");
  // Rebuilt on each run, because the frame may be a new one since the last.
  for (uint32_t i = 0; i < priv->height; ++i) priv->rows[i] = out->data[0] + uint64_t{i} * out->linesize[0];
  png_read_image(png, priv->rows);
  // Reads on to the end chunk, so a file cut off after its pixels still ends in kPngError.
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  return kPngOk;
}

// What the record holds; the record itself goes with the builder or the filter.
void release(PngDecodePriv& p) {
  video_frame_free(&p.frame);
  delete[] p.rows;
}

}  // namespace

VideoFilter* filter_png_decode_create(const PngDecodeFilterParams& params) {
  VideoFilterBuilder<PngDecodePriv, release> b(VIDEO_FILTER_PNG_DECODE, 1);
  PngDecodePriv* priv = &b.priv();
  if (params.width == 0 || params.height == 0) throw std::runtime_error("Invalid decoding resolution");
  if (params.out_pix_fmt != PIX_FMT_PACKED_RGBA8 && params.out_pix_fmt != PIX_FMT_PACKED_RGBX8 &&
      params.out_pix_fmt != PIX_FMT_PACKED_RGBA16_LE && params.out_pix_fmt != PIX_FMT_PACKED_RGBX16_LE)
    throw std::runtime_error("Invalid out pix fmt");
  priv->width = params.width;
  priv->height = params.height;
  priv->out_pix_fmt = params.out_pix_fmt;
  priv->alpha_expected = params.alpha_expected != 0;
  priv->frame = video_frame_alloc();
  video_frame_alloc_raw(priv->frame, params.width, params.height, params.out_pix_fmt, true);
  // One table serves all runs, since a file of another height is refused before the rows are
  // filled.
  priv->rows = new png_bytep[params.height];
  return b.done(filter_png_decode_process);
}

// Ownership moves to the caller: with both pointers cleared, release does not free the frame and
// the filter no longer presents it as output.
VideoFrame* filter_png_decode_take_frame(VideoFilter* filter) {
  auto* priv = static_cast<PngDecodePriv*>(filter->priv);
  if (!priv) return nullptr;
  VideoFrame* frame = priv->frame;
  priv->frame = nullptr;
  filter->output = nullptr;
  return frame;
}

void filter_png_decode_process(VideoFilter* filter) {
  const VideoFrame* in = video_filter_input0(filter);
  auto* priv = static_cast<PngDecodePriv*>(filter->priv);
  if (in->data_descriptor != VIDEO_DATA_PNG) throw std::runtime_error("Invalid data descriptor");
  if (!priv->frame) {
    priv->frame = video_frame_alloc();
    video_frame_alloc_raw(priv->frame, priv->width, priv->height, priv->out_pix_fmt, true);
  }
  VideoFrame* out = priv->frame;
  std::memset(filter->error_text, 0, sizeof filter->error_text);
  // Set before decoding, so that after a failure the output still carries the status flags and the
  // frame number.
  filter->output = out;
  out->status_flags = 0;
  out->frame_number = in->frame_number;

  const char* failure = nullptr;
  bool no_memory = false;
  // Null data counts as an empty file, which the length test below rejects before png_sig_cmp
  // reads its 8 bytes. That check does not move the offset, so libpng reads the signature again
  // from the start.
  PngMemReader reader{in->data[0], in->data[0] ? in->data_size[0] : 0u, 0};
  if (reader.size < 8) {
    out->status_flags = VIDEO_FRAME_STATUS_CORRUPT;
    failure = "Failed to read png (Invalid filesize (< 8))";
  } else if (png_sig_cmp(reader.data, 0, 8) != 0) {
    out->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
    failure = "Failed to read png (Not a png file)";
  } else {
    switch (png_decode_guarded(priv, &reader, filter->error_text)) {
      case kPngOk:
        return;
      // No status flag is set here, because running out of memory says nothing about the file.
      case kPngNoMemory:
        no_memory = true;
        break;
      case kPngError:
        out->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
        failure = "Error reading png file";
        break;
      case kPngHeaderError:
        out->status_flags |= VIDEO_FRAME_STATUS_CORRUPT;
        failure = "Error reading png header";
        break;
      case kPngResolution:
        out->status_flags |= VIDEO_FRAME_STATUS_WRONG_SIZE;
        failure = "Fail to decode png image (Resolution mismatch)";
        break;
    }
  }
  engine_printf("Fail to decode png\n");
  if (no_memory) throw std::bad_alloc();
  throw std::runtime_error(failure);
}
