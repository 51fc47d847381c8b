// VideoFrame: one picture or one encoded sample in up to four planes (raw pixels,
// DXT/BC texture planes of a HAP frame, or an opaque byte run).
#pragma once

#include <cstdint>

#include "media/pixfmt/pixfmt.h"

// What the planes of a frame hold.
using VideoDataDescriptor = int32_t;
enum : VideoDataDescriptor {
  VIDEO_DATA_SAMPLE = 0,  // one encoded sample as read from the movie (plane 0)
  VIDEO_DATA_PNG = 1,
  VIDEO_DATA_JPEG = 2,
  VIDEO_DATA_HAP = 13,  // 13 + HapCodec: texture planes of that HAP variant
  VIDEO_DATA_HAP_ALPHA = 14,
  VIDEO_DATA_HAP_Q = 15,
  VIDEO_DATA_HAP_Q_ALPHA = 16,
  VIDEO_DATA_HAP_ALPHA_ONLY = 17,
  VIDEO_DATA_HAP_R = 18,
  VIDEO_DATA_RAW = 19,  // raw pixels in pix_fmt
};

// Bits of VideoFrame::status_flags; 0 is a good frame.
enum : uint32_t {
  VIDEO_FRAME_STATUS_CORRUPT = 0x02,      // failed to decode, empty, or wrong decoded size
  VIDEO_FRAME_STATUS_WRONG_CODEC = 0x04,  // another HAP variant or texture count than expected
  VIDEO_FRAME_STATUS_WRONG_SIZE = 0x08,   // decoded picture size is not the expected one
  VIDEO_FRAME_STATUS_EMPTY_INPUT = 0x20,  // nothing to decode: the input sample is empty
};

struct VideoFrame {
  uint32_t status_flags;
  bool is_raw;
  VideoDataDescriptor data_descriptor;
  PixFmt pix_fmt;  // PIX_FMT_UNDEFINED when the planes are not raw pixels
  uint32_t width, height;
  uint32_t alloc_width, alloc_height;  // never smaller than the visible size
  uint32_t nb_planes;
  uint8_t* data[4];     // planes beyond nb_planes are null
  int64_t linesize[4];  // texture planes: one row of 4x4 blocks
  uint32_t alloc_size[4];
  uint32_t data_size[4];
  uint32_t frame_number;
  uint8_t block_bytes[2];  // bytes per 4x4 block of texture planes 0 and 1
  bool is_not_owner;       // planes belong to someone else: never freed through this frame
  uint8_t carried_data[16];
  uint32_t carried_value;
};

// New frame set up by video_frame_init; throws std::bad_alloc.
VideoFrame* video_frame_alloc();
// Empty raw frame with no planes. Frees nothing.
void video_frame_init(VideoFrame* frame);
// Frees the planes the frame owns and clears their pointers; sizes stay.
void video_frame_free_data(VideoFrame* frame);
// Frees the planes and the record, and nulls the caller's pointer.
void video_frame_free(VideoFrame** frame);

// Raw planes for w x h pixels of `fmt`, 64-byte aligned, rows padded to 64 bytes when
// `pad_lines` is set. Frees nothing.
void video_frame_alloc_raw(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt, bool pad_lines);
// Raw planes of alloc_width x alloc_height showing width x height.
void video_frame_alloc_raw_rounded(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt,
                                   bool pad_lines, uint32_t alloc_width, uint32_t alloc_height);
// Keeps the planes when the frame already owns raw planes of this shape.
void video_frame_realloc_raw(VideoFrame* frame, uint32_t width, uint32_t height, PixFmt fmt, bool pad_lines);

// The texture planes video_frame_alloc_dxt gives a width x height picture of HAP descriptor
// 13 to 18, computed without allocating: sizes are saturated, not checked against what a
// plane can hold. Another descriptor throws std::runtime_error.
struct DxtPlaneSizes {
  uint64_t alloc_width, alloc_height;  // rounded up to whole blocks
  uint32_t planes;
  uint8_t block_bytes[2];
  uint64_t row[2];   // bytes of one row of 4x4 blocks
  uint64_t size[2];  // bytes of the plane
};
DxtPlaneSizes video_frame_dxt_plane_sizes(uint32_t width, uint32_t height, VideoDataDescriptor descriptor);

// Texture planes of HAP descriptor 13 to 18 for a width x height picture. Frees nothing.
void video_frame_alloc_dxt(VideoFrame* frame, uint32_t width, uint32_t height, VideoDataDescriptor descriptor);
// Keeps the planes when the frame already owns texture planes of this shape.
void video_frame_realloc_dxt(VideoFrame* frame, uint32_t width, uint32_t height, VideoDataDescriptor descriptor);

// One-plane byte frame of `length` bytes (capacity length + 64); reuses a big enough plane.
void video_frame_alloc_buffer(VideoFrame* frame, uint64_t length, VideoDataDescriptor descriptor);
// Non-owning one-plane view of caller memory.
void video_frame_wrap_buffer(VideoFrame* frame, uint8_t* bytes, uint32_t length, VideoDataDescriptor descriptor);

// Makes dst a non-owning reference to src's planes (dst's own planes are freed first).
void video_frame_ref_copy(VideoFrame* dst, const VideoFrame* src);
// Copies plane contents into dst's existing planes, plus frame_number and carried values.
void video_frame_copy_data(VideoFrame* dst, const VideoFrame* src);
// Shapes dst like src, then copies the data.
void video_frame_alloc_and_copy(VideoFrame* dst, const VideoFrame* src, bool pad_lines);
