// Reference copy, data copy and allocate-and-copy of video frames.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <stdexcept>

#include "media/frame/video_frame.h"

#include "media/console/engine_console.h"

void video_frame_ref_copy(VideoFrame* dst, const VideoFrame* src) {
  // Referencing itself would free the very planes the frame should go on pointing to.
  if (dst == src) return;
  video_frame_free_data(dst);  // planes dst owned would otherwise be lost
  // Set after the free, which skips frames that own nothing. Only pointers are shared, so src's
  // planes must outlive their use through dst.
  dst->is_not_owner = true;
  dst->status_flags = src->status_flags;
  dst->is_raw = src->is_raw;
  dst->data_descriptor = src->data_descriptor;
  dst->pix_fmt = src->pix_fmt;
  dst->width = src->width;
  dst->height = src->height;
  dst->alloc_width = src->alloc_width;
  dst->alloc_height = src->alloc_height;
  dst->nb_planes = src->nb_planes;
  for (uint32_t i = 0; i < 4; ++i) {
    const bool used = i < src->nb_planes;
    // Slots past nb_planes are emptied, so that no stale pointer in dst passes for a plane.
    dst->data[i] = used ? src->data[i] : nullptr;
    dst->linesize[i] = used ? src->linesize[i] : 0;
    dst->alloc_size[i] = used ? src->alloc_size[i] : 0;
    dst->data_size[i] = used ? src->data_size[i] : 0;
  }
  dst->frame_number = src->frame_number;
  dst->block_bytes[0] = src->block_bytes[0];
  dst->block_bytes[1] = src->block_bytes[1];
  std::memcpy(dst->carried_data, src->carried_data, sizeof dst->carried_data);
  dst->carried_value = src->carried_value;
}

void video_frame_copy_data(VideoFrame* dst, const VideoFrame* src) {
  if (!dst) throw std::runtime_error("Invalid dst video frame (copy)");
  if (!src) throw std::runtime_error("Invalid src video frame (copy)");
  std::memmove(dst->carried_data, src->carried_data, sizeof dst->carried_data);
  dst->carried_value = src->carried_value;
  dst->frame_number = src->frame_number;

  // Raw planes of the two frames may be padded differently and then need a copy row by row; other
  // data is one run of bytes.
  const bool row_mode = src->is_raw && src->pix_fmt != PIX_FMT_UNDEFINED;
  PixFmtDescriptor desc{};
  if (row_mode) pix_fmt_get_descriptor(src->pix_fmt, desc);

  for (int i = 0; i < 4; ++i) {
    uint8_t* d = dst->data[i];
    const uint8_t* s = src->data[i];
    // The first plane missing on either side ends the copy without an error.
    if (!d || !s) return;
    if (d == s) continue;  // the same plane: nothing to copy
    const int64_t dls = dst->linesize[i], sls = src->linesize[i];
    if (row_mode && dls != sls) {
      // Both lengths are divisors below and size the copy, so zero and negative values are
      // refused.
      if (dls <= 0 || sls <= 0) {
        engine_printf("ERR : Src linesize : %td ; Dst linesize : %td\n", static_cast<ptrdiff_t>(sls),
                    static_cast<ptrdiff_t>(dls));
        throw std::runtime_error("Invalid linesize");
      }
      // The source's rows, but never more than either plane holds.
      uint64_t rows = pix_fmt_plane_height(desc, i, src->height);
      // The division counts whole rows only: 10000 bytes in rows of 3844 hold 2.
      rows = std::min<uint64_t>(rows, src->data_size[i] / static_cast<uint64_t>(sls));
      rows = std::min<uint64_t>(rows, dst->data_size[i] / static_cast<uint64_t>(dls));
      // Source rows of 3844 bytes going into rows of 3904 copy 3844 each and leave the last 60
      // bytes of the dst row as they were.
      const size_t n = static_cast<size_t>(std::min(dls, sls));
      for (uint64_t r = 0; r < rows; ++r) std::memcpy(d + r * dls, s + r * sls, n);
    } else {
      // The smaller data_size is the limit, so a shorter dst plane gets a truncated copy. If
      // either is 0, the remaining planes are skipped as well.
      const uint32_t n = std::min(src->data_size[i], dst->data_size[i]);
      if (n == 0) {
        engine_printf("WARN : Can't copy data for plane : %d (size src : %u ; size dst : %u)\n", i,
                    src->data_size[i], dst->data_size[i]);
        return;
      }
      std::memmove(d, s, n);
    }
  }
}

void video_frame_alloc_and_copy(VideoFrame* dst, const VideoFrame* src, bool pad_lines) {
  if (!dst) throw std::runtime_error("Invalid dst video frame (alloc and copy)");
  if (!src) throw std::runtime_error("Invalid src video frame (alloc and copy)");
  if (dst == src) return;
  // Raw and texture planes are shaped from src's visible size, so extra room allocated in src is
  // not reproduced.
  if (src->data_descriptor >= VIDEO_DATA_HAP && src->data_descriptor <= VIDEO_DATA_HAP_R)
    video_frame_realloc_dxt(dst, src->width, src->height, src->data_descriptor);
  else if (src->is_raw)
    video_frame_realloc_raw(dst, src->width, src->height, src->pix_fmt, pad_lines);
  else
    video_frame_alloc_buffer(dst, src->data_size[0], src->data_descriptor);
  // Copes with row lengths that differ after the reshaping.
  video_frame_copy_data(dst, src);
}
