/*
 * Manages a byte block that is reused while requests fit. Growing frees the old block before
 * allocating, so earlier contents are lost. buffer_init must come first, since buffer_alloc reads
 * the padding, length and pointer.
 */
#include "media/frame/buffer.h"

#include "media/frame/large_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>
#include <string>

void buffer_init(Buffer* buffer) {
  buffer->data = nullptr;
  buffer->padding = 0;
  buffer->length = 0;
  buffer->bytes_used = 0;
}

void buffer_alloc(Buffer* buffer, uint64_t size) {
  if (!buffer) throw std::runtime_error("buf obj est null");
  const uint64_t total = size + buffer->padding;
  // size is tested alone too, because adding the padding could wrap around 64 bits.
  if (size >= UINT32_MAX || total >= UINT32_MAX)
    throw std::runtime_error("Alloc buffer : Taille demandee ne laisse pas la place au padding : New size : " +
                             std::to_string(size) + " ; padding : " + std::to_string(buffer->padding));
  if (buffer->length < total || !buffer->data) {
    if (buffer->length != 0) large_memory_free(buffer->data);
    // Cleared first so that a throwing allocation leaves an empty buffer, not a dangling pointer.
    buffer->data = nullptr;
    buffer->length = 0;
    buffer->data = large_memory_alloc(total, 64);
    buffer->length = static_cast<uint32_t>(total);
  }
  std::memset(buffer->data + size, 0, buffer->padding);
}

void buffer_free(Buffer* buffer) {
  if (!buffer || buffer->length == 0) return;
  large_memory_free(buffer->data);
  buffer->data = nullptr;
  buffer->length = 0;
}
