// Decoding of one HAP texture section down to its raw DXT/BC blocks.
#pragma once

#include <cstdint>

#include "media/hap/hap_codec.h"

// One chunk of a complex section, built by hap_decode in chunk order.
struct HapChunk {
  int32_t result;      // HapResult once decoded
  int32_t compressor;  // HAP_CHUNK_NONE or HAP_CHUNK_SNAPPY
  const uint8_t* src;
  uint64_t src_length;
  uint8_t* dst;
  uint64_t dst_length;
};

// Decodes chunk `index` into its destination and stores its result.
void hap_decode_chunk(HapChunk* chunks, uint32_t index);

using HapChunkWork = void (*)(HapChunk* chunks, uint32_t index);
// Has work(chunks, i) run for every i below count, and returns when all have run.
using HapChunkRunner = void (*)(HapChunkWork work, HapChunk* chunks, uint32_t count, void* ctx);

// Chunk 0, 1, ... in order on the calling thread.
void hap_decode_callback_serial(HapChunkWork work, HapChunk* chunks, uint32_t count, void* ctx);
// All chunks with one parallel loop on the shared pool; the caller takes chunks too.
void hap_decode_callback_parallel(HapChunkWork work, HapChunk* chunks, uint32_t count, void* ctx);

// Decodes texture `texture_index` of `frame` into dst, writing at most dst_capacity bytes.
// On success stores the bytes written (bytes_used may be null); the format code
// (HAP_TEX_*) is stored as soon as the section is found. Never throws.
HapResult hap_decode(const void* frame, uint64_t frame_length, uint32_t texture_index, HapChunkRunner runner,
                     void* runner_ctx, void* dst, uint64_t dst_capacity, uint64_t* bytes_used, uint32_t* format);

// Bytes texture `texture_index` of `frame` decodes to, as its sections declare: the capacity
// hap_decode needs, read from the headers (and snappy's length prefixes) without decoding or
// allocating anything. Saturates at UINT64_MAX. Never throws.
HapResult hap_get_texture_decoded_size(const void* frame, uint64_t frame_length, uint32_t texture_index,
                                       uint64_t* bytes);
