// Buffer: a growable byte buffer with a zeroed tail, for encoded frames read from a file.
#pragma once

#include <cstdint>

struct Buffer {
  uint8_t* data;              // null when nothing is allocated
  uint16_t padding;           // bytes kept zeroed after the requested size
  uint32_t length;            // bytes allocated (requested size plus padding at the last growth)
  uint32_t bytes_used;        // set by whoever fills the buffer
  uint32_t aux_frame_number;  // frame the bytes belong to, when the filler needs it
};

// Empty buffer; aux_frame_number is left as it was.
void buffer_init(Buffer* buffer);
// Room for `size` bytes plus the zeroed padding; grows only. Throws "buf obj est null",
// the French size message when size + padding reaches 2^32 - 1, or std::bad_alloc.
void buffer_alloc(Buffer* buffer, uint64_t size);
void buffer_free(Buffer* buffer);
