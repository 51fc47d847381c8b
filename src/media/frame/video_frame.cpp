/*
 * Gives a frame record its planes and releases them, for raw pixels, texture blocks or one byte
 * run. The raw and DXT alloc functions check their sizes in 64 bits before touching the record,
 * then overwrite its pointers without freeing. A frame that may own planes therefore goes through
 * the realloc functions, which keep matching planes or free the old ones first. is_not_owner
 * decides whether planes may be freed, and is_raw with pix_fmt tells whether planes 0 and 1 are
 * one block, so these fields must still describe the old planes when they are released.
 */
#include "media/frame/video_frame.h"

#include <cstring>
#include <stdexcept>

#include "media/frame/dxt_size.h"
#include "media/frame/plane_memory.h"

void plane_check_size(uint64_t size) {
  if (size > kPlaneMaxBytes) throw std::runtime_error("Video frame : plane too large");
}

namespace {

// Raw "Packed UYVY A (422)" planes share one allocation: plane 1 follows plane 0 in it.
bool planes_shared(const VideoFrame* f) { return f->is_raw && f->pix_fmt == PIX_FMT_PACKED_UYVYA422; }

// Drops every plane pointer and size without freeing (borrowed or already freed planes).
void forget_planes(VideoFrame* f) {
  for (int i = 0; i < 4; ++i) {
    f->data[i] = nullptr;
    f->linesize[i] = 0;
    f->alloc_size[i] = 0;
    f->data_size[i] = 0;
  }
}

// True when every plane in use is present (a frame whose planes were freed is not).
bool planes_present(const VideoFrame* f) {
  for (uint32_t i = 0; i < f->nb_planes && i < 4; ++i)
    if (!f->data[i]) return false;
  return true;
}

// True when the rows of every plane in use are a multiple of 64 bytes (V210 rows have
// their own size rule, which padding does not change).
bool rows_padded(const VideoFrame* f) {
  if (f->pix_fmt == PIX_FMT_PACKED_V210) return true;
  for (uint32_t i = 0; i < f->nb_planes && i < 4; ++i)
    if (f->linesize[i] % 64 != 0) return false;
  return true;
}

// With pad set, 3844 becomes 3904, while 3840 is already a multiple of 64 and stays.
uint64_t pad64(uint64_t row, bool pad) { return pad ? (row + 63) / 64 * 64 : row; }

}  // namespace

VideoFrame* video_frame_alloc() {
  auto* frame = new VideoFrame;
  video_frame_init(frame);
  return frame;
}

void video_frame_init(VideoFrame* frame) {
  std::memset(frame, 0, sizeof *frame);
  frame->is_raw = true;
  frame->data_descriptor = VIDEO_DATA_RAW;
  frame->pix_fmt = PIX_FMT_UNDEFINED;
}

void video_frame_free_data(VideoFrame* frame) {
  // A borrowed frame keeps its pointers here; the realloc functions drop them with forget_planes
  // instead.
  if (!frame || frame->is_not_owner) return;
  if (planes_shared(frame)) {
    // Plane 1 points into the block of plane 0, so only plane 0 may go to the allocator.
    plane_memory_free(frame->data[0]);
    frame->data[0] = nullptr;
    frame->data[1] = nullptr;
    return;
  }
  for (auto& plane : frame->data) {
    if (plane) plane_memory_free(plane);
    plane = nullptr;
  }
}

void video_frame_free(VideoFrame** frame) {
  if (!frame || !*frame) return;
  video_frame_free_data(*frame);
  delete *frame;
  *frame = nullptr;
}

void video_frame_alloc_raw(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt, bool pad_lines) {
  PixFmtDescriptor desc;
  pix_fmt_get_descriptor(fmt, desc);

  // Every size in 64-bit first: nothing is touched when one does not fit.
  uint64_t row[4] = {}, size[4] = {};
  uint32_t planes = desc.nb_planes;
  const uint64_t w = width, h = height;
  if (fmt == PIX_FMT_PACKED_UYVY422) {
    // Two pixels share four bytes, so an odd width gains a column: 1921 pixels take 1922 * 2 =
    // 3844 bytes, or 3904 padded.
    row[0] = pad64((w + (w & 1)) * 2, pad_lines);
    size[0] = plane_mul(row[0], h);
  } else if (fmt == PIX_FMT_PACKED_V210) {
    // Six pixels take 16 bytes, and rows are rounded to 128 bytes whatever pad_lines says: 1280
    // pixels give 214 groups, 3424 bytes, then 3456.
    row[0] = (w + 5) / 6 * 16;
    row[0] = (row[0] + 127) / 128 * 128;
    size[0] = plane_mul(row[0], h);
  } else if (fmt == PIX_FMT_PACKED_UYVYA422) {
    row[0] = pad64((w + (w & 1)) * 2, pad_lines);
    // Plane 1 has one byte per pixel and does not round an odd width up to even.
    row[1] = pad64(w, pad_lines);
    size[0] = plane_mul(row[0], h);
    size[1] = plane_mul(row[1], h);
  } else {
    for (uint32_t i = 0; i < planes && i < 4; ++i) {
      row[i] = pad64(uint64_t{pix_fmt_plane_width(desc, i, width)} * desc.nb_bytes[i], pad_lines);
      size[i] = plane_mul(row[i], pix_fmt_plane_height(desc, i, height));
    }
  }
  if (planes > 4) planes = 4;
  // A product saturated by plane_mul fails here too. The record is still unchanged, so a throw
  // leaves the caller's frame as it was.
  for (uint32_t i = 0; i < planes; ++i) plane_check_size(size[i]);

  forget_planes(frame);
  frame->is_raw = true;
  frame->is_not_owner = false;
  frame->width = frame->alloc_width = width;
  frame->height = frame->alloc_height = height;
  frame->pix_fmt = fmt;
  frame->nb_planes = planes;
  for (uint32_t i = 0; i < planes; ++i) {
    frame->linesize[i] = static_cast<int64_t>(row[i]);
    frame->alloc_size[i] = frame->data_size[i] = static_cast<uint32_t>(size[i]);
  }
  if (fmt == PIX_FMT_PACKED_UYVYA422) {
    // The sum is 64-bit and cannot wrap, as each part fits in 32 bits. alloc_size[0] still counts
    // plane 0 alone, not the whole shared block.
    frame->data[0] = plane_memory_alloc(size[0] + size[1]);
    frame->data[1] = frame->data[0] + size[0];
    return;
  }
  // A plane that cannot be allocated throws; the ones before stay for the next free.
  for (uint32_t i = 0; i < planes; ++i) frame->data[i] = plane_memory_alloc(size[i]);
}

void video_frame_alloc_raw_rounded(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt,
                                   bool pad_lines, uint32_t alloc_width, uint32_t alloc_height) {
  if (alloc_width < width || alloc_height < height) throw std::runtime_error("Invalid round resolution");
  video_frame_alloc_raw(frame, alloc_width, alloc_height, fmt, pad_lines);
  // The call above made the visible size equal to the allocated one, so the picture size has to be
  // written after it. linesize goes on describing the allocated rows.
  frame->width = width;
  frame->height = height;
}

void video_frame_realloc_raw(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt, bool pad_lines) {
  if (frame->is_not_owner) {
    forget_planes(frame);  // borrowed: never freed here
  } else if (frame->is_raw && frame->width == width && frame->height == height && frame->pix_fmt == fmt &&
             planes_present(frame) && (!pad_lines || rows_padded(frame))) {
    // Kept planes also keep their old pixels. Padded rows serve a request without padding, so
    // rows_padded matters only when pad_lines is set.
    return;
  } else {
    // Must run while is_raw and pix_fmt still describe the old planes, because planes_shared reads
    // both.
    video_frame_free_data(frame);
  }
  video_frame_alloc_raw(frame, width, height, fmt, pad_lines);
  // video_frame_alloc_raw leaves the descriptor alone, so a frame that held textures or bytes
  // needs it set here.
  frame->data_descriptor = VIDEO_DATA_RAW;
}

DxtPlaneSizes video_frame_dxt_plane_sizes(uint32_t width, uint32_t height, VideoDataDescriptor descriptor) {
  // Block kinds of planes 0 and 1 per HAP variant; -1 is no plane.
  static constexpr DxtBlockKind kKinds[6][2] = {
      {DXT_BLOCK_BC1, -1}, {DXT_BLOCK_BC3, -1}, {DXT_BLOCK_BC3, -1},
      {DXT_BLOCK_BC3, DXT_BLOCK_BC4}, {DXT_BLOCK_BC4, -1}, {DXT_BLOCK_BC7, -1},
  };
  // The range check has to precede the subtraction below, which indexes a table of six rows.
  if (descriptor < VIDEO_DATA_HAP || descriptor > VIDEO_DATA_HAP_R)
    throw std::runtime_error("DXT frame : invalid dxt codec");
  const DxtBlockKind* kinds = kKinds[descriptor - VIDEO_DATA_HAP];

  DxtPlaneSizes s{};
  // Rounded in 64 bits: a width just under the 32-bit limit becomes 2^32 instead of wrapping to 0.
  s.alloc_width = (uint64_t{width} + 3) & ~uint64_t{3};
  s.alloc_height = (uint64_t{height} + 3) & ~uint64_t{3};
  // Stops at the first -1, which leaves the plane count in s.planes. A 1918 x 1078 HAP picture is
  // rounded to 1920 x 1080: rows of 480 * 8 = 3840 bytes, 270 of them, 1036800 bytes in all.
  for (; s.planes < 2 && kinds[s.planes] >= 0; ++s.planes) {
    const uint32_t i = s.planes;
    s.block_bytes[i] = static_cast<uint8_t>(dxt_codec_block_size(kinds[i]));
    s.row[i] = s.alloc_width / 4 * s.block_bytes[i];
    s.size[i] = plane_mul(s.row[i], s.alloc_height / 4);
  }
  return s;
}

void video_frame_alloc_dxt(VideoFrame* frame, uint32_t width, uint32_t height, VideoDataDescriptor descriptor) {
  const DxtPlaneSizes s = video_frame_dxt_plane_sizes(width, height, descriptor);
  // The dimensions need their own check because they are narrowed to 32 bits below: with a height
  // of 0 the plane sizes are 0 and would let an oversized width through.
  plane_check_size(s.alloc_width);
  plane_check_size(s.alloc_height);
  for (uint32_t i = 0; i < s.planes; ++i) plane_check_size(s.size[i]);

  forget_planes(frame);
  frame->is_raw = false;
  frame->is_not_owner = false;
  frame->width = width;
  frame->height = height;
  frame->alloc_width = static_cast<uint32_t>(s.alloc_width);
  frame->alloc_height = static_cast<uint32_t>(s.alloc_height);
  frame->data_descriptor = descriptor;
  frame->block_bytes[0] = s.block_bytes[0];
  frame->block_bytes[1] = s.block_bytes[1];
  frame->nb_planes = s.planes;
  for (uint32_t i = 0; i < s.planes; ++i) {
    frame->linesize[i] = static_cast<int64_t>(s.row[i]);
    frame->alloc_size[i] = frame->data_size[i] = static_cast<uint32_t>(s.size[i]);
  }
  // Sizes and plane count are already set and unused pointers are null, so if plane 1 cannot be
  // allocated, plane 0 can still be freed through the frame.
  for (uint32_t i = 0; i < s.planes; ++i) frame->data[i] = plane_memory_alloc(s.size[i]);
}

void video_frame_realloc_dxt(VideoFrame* frame, uint32_t width, uint32_t height, VideoDataDescriptor descriptor) {
  if (frame->is_not_owner) {
    forget_planes(frame);  // borrowed planes are never written or freed through this frame
  } else if (!frame->is_raw && frame->width == width && frame->height == height &&
             frame->data_descriptor == descriptor && planes_present(frame)) {
    return;
  } else {
    video_frame_free_data(frame);
  }
  video_frame_alloc_dxt(frame, width, height, descriptor);
}

void video_frame_alloc_buffer(VideoFrame* frame, uint64_t length, VideoDataDescriptor descriptor) {
  // Checking length before adding 64 keeps the sum from wrapping; the second check refuses lengths
  // that fit only without the extra 64 bytes.
  plane_check_size(length);
  const uint64_t capacity = length + 64;
  plane_check_size(capacity);
  if (frame->is_not_owner) {
    forget_planes(frame);  // a borrowed plane is dropped, never adopted
  } else {
    // Only plane 0 survives a byte frame; release the others.
    if (planes_shared(frame)) {
      // Dropped so that the loop below does not free an address inside plane 0's block. This has
      // to happen before is_raw is cleared, since planes_shared tests it.
      frame->data[1] = nullptr;
    }
    for (int i = 1; i < 4; ++i) {
      if (frame->data[i]) plane_memory_free(frame->data[i]);
      frame->data[i] = nullptr;
      frame->linesize[i] = 0;
      frame->alloc_size[i] = frame->data_size[i] = 0;
    }
  }
  frame->status_flags = 0;
  frame->is_raw = false;
  frame->data_descriptor = descriptor;
  frame->is_not_owner = false;
  // A plane of 1064 bytes is reused for lengths up to 1000. A larger block does not receive the
  // old bytes, and the fields are cleared before allocating so that a throw leaves an empty frame.
  if (!frame->data[0] || frame->alloc_size[0] < capacity) {
    plane_memory_free(frame->data[0]);
    frame->data[0] = nullptr;
    frame->alloc_size[0] = 0;
    frame->data_size[0] = 0;
    frame->nb_planes = 0;
    frame->data[0] = plane_memory_alloc(capacity);
    frame->alloc_size[0] = static_cast<uint32_t>(capacity);
  }
  frame->nb_planes = 1;
  frame->data_size[0] = static_cast<uint32_t>(length);
  frame->frame_number = 0;
}

void video_frame_wrap_buffer(VideoFrame* frame, uint8_t* bytes, uint32_t length, VideoDataDescriptor descriptor) {
  // Planes the frame owned would be lost once it borrows: free them first, unless the
  // wrapped bytes are one of them.
  bool wraps_own_plane = false;
  for (const uint8_t* plane : frame->data) wraps_own_plane |= plane && plane == bytes;
  if (!wraps_own_plane) video_frame_free_data(frame);
  for (int i = 1; i < 4; ++i) frame->data[i] = nullptr;
  frame->nb_planes = 1;
  // From here on video_frame_free_data does nothing for this frame, so the caller must keep the
  // bytes alive and release them.
  frame->is_not_owner = true;
  frame->is_raw = false;
  frame->data_descriptor = descriptor;
  frame->data[0] = bytes;
  frame->data_size[0] = length;
}
