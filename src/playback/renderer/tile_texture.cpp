/*
 * Keeps one GPU texture per tile and plane and fills them from block-compressed frames.
 * alloc_realloc_buffer_from_tiles_infos must first take a layout, because the copy checks each
 * frame against it and cuts the planes by its tile origins. Creation, upload and lookup share the
 * index tile * planes_count + plane. A failure on one tile or plane is logged and the others go
 * on, so an upload can be partial.
 */
#include "playback/renderer/tile_texture.h"

#include <stdexcept>
#include <string>

#include "platform/base/log.h"

using pelmo::GpuPixelFormat;
using pelmo::log_line;

GpuPixelFormat gpu_plane_type_pixel_format(uint32_t plane_type) {
  switch (plane_type) {
    case GPU_PLANE_RAW_RGBA8:
      return GpuPixelFormat::RGBA8;
    case GPU_PLANE_RAW_R8:
      return GpuPixelFormat::R8;
    case GPU_PLANE_RAW_R16:
      return GpuPixelFormat::R16;
    case GPU_PLANE_BC1:
      return GpuPixelFormat::BC1;
    case GPU_PLANE_BC3:
      return GpuPixelFormat::BC3;
    case GPU_PLANE_BC7:
      return GpuPixelFormat::BC7;
    case GPU_PLANE_BC4:
      return GpuPixelFormat::BC4;
    default:
      return GpuPixelFormat::Invalid;
  }
}

TileTexture::TileTexture(std::shared_ptr<pelmo::GpuDevice> dev)
    : device(std::move(dev)) {}

void TileTexture::alloc_realloc_buffer_from_tiles_infos(const ArrayGpuTextureTileInfo* l) {
  ArrayGpuTextureTileInfo& own = tiles_info;
  // These fields stand for the whole layout; the tile entries themselves are not compared.
  if (l->count == own.count && l->_video_size == own._video_size &&
      l->_max_gpu_dim == own._max_gpu_dim && l->_raw_pix_fmt == own._raw_pix_fmt &&
      l->_data_descriptor == own._data_descriptor)
    return;
  // The zero count makes the copy refuse frames and the next layout with tiles build its textures
  // anew.
  if (l->count == 0) {
    own.array.clear();
    own.count = own._alloc_count = 0;
    log_line("WARNING : No tiles");
    array_textures.clear();
    return;
  }
  // Storage grows only when needed; a smaller layout reuses it, and count tells how many entries
  // are valid.
  if (l->count > own._alloc_count) {
    own.array.clear();
    own.count = own._alloc_count = 0;
    own.array.resize(l->count);
    own._alloc_count = l->count;
  }
  for (uint32_t i = 0; i < l->count; ++i) own.array[i] = l->array[i];
  own.count = l->count;
  own._video_size = l->_video_size;
  own._max_gpu_dim = l->_max_gpu_dim;
  own._raw_pix_fmt = l->_raw_pix_fmt;
  own._data_descriptor = l->_data_descriptor;
  // Taken from the first tile, so the tiles of a layout must have equally many planes for the
  // texture index to hold.
  planes_count = own.array[0].nb_planes;

  std::vector<std::shared_ptr<pelmo::GpuTexture>> textures;
  textures.reserve(size_t(own.count) * planes_count);
  for (uint32_t t = 0; t < own.count; ++t) {
    const GpuTextureTileInfo& tile = own.array[t];
    for (uint32_t p = 0; p < tile.nb_planes; ++p)
      textures.push_back(device->create_texture(gpu_plane_type_pixel_format(tile.plane_type[p]),
                                                tile.plane_size[p].w, tile.plane_size[p].h));
  }
  array_textures = std::move(textures);
}

bool TileTexture::frame_matches_layout(const VideoFrame* f) const {
  const ArrayGpuTextureTileInfo& l = tiles_info;
  if (f->is_raw || uint32_t(f->data_descriptor) != l._data_descriptor ||
      f->width != l._video_size.w || f->height != l._video_size.h || l.count == 0)
    return false;
  // Blocks cover 4 x 4 pixels and partial ones count in full: a width of 1921 needs 481. The
  // 64-bit sums cannot wrap near the top of the 32-bit range.
  const uint64_t block_cols = (uint64_t{f->width} + 3) / 4,
                 block_rows = (uint64_t{f->height} + 3) / 4;
  for (uint32_t p = 0; p < planes_count && p < 2; ++p) {
    if (!f->data[p] || f->linesize[p] <= 0) continue;  // reported per plane by the upload
    const uint32_t block =
        pelmo::gpu_pixel_format_block_bytes(gpu_plane_type_pixel_format(l.array[0].plane_type[p]));
    if (block == 0 || f->block_bytes[p] != block) return false;
    // At 1920 x 1080 with 8-byte blocks a row takes 3840 bytes and there are 270 rows, so the
    // plane needs 269 pitches plus 3840 bytes. Dividing instead of multiplying avoids overflow,
    // and testing the size against row first keeps the subtraction from wrapping.
    const uint64_t row = block_cols * block, pitch = uint64_t(f->linesize[p]);
    // The last block row is read only up to its own width.
    if (pitch < row || f->data_size[p] < row || (block_rows - 1) > (f->data_size[p] - row) / pitch)
      return false;
  }
  return true;
}

void TileTexture::copy_data_from_video_frame(const VideoFrame* f) {
  if (!f) {
    log_line("ERROR : can't copy from null frame");
    return;
  }
  if (!frame_matches_layout(f)) {
    log_line("ERROR : frame does not match the tile textures (" + std::to_string(f->width) + " x " +
             std::to_string(f->height) + ", data " + std::to_string(f->data_descriptor) + ")");
    return;
  }
  for (uint32_t p = 0; p < planes_count; ++p) {
    if (!f->data[p] || f->linesize[p] == 0) {
      log_line("ERROR : can't copy from null plane : " + std::to_string(p));
      continue;
    }
    for (uint32_t t = 0; t < tiles_info.count; ++t) {
      const GpuTextureTileInfo& tile = tiles_info.array[t];
      const uint8_t* src = nullptr;
      uint64_t offset = 0;
      // The throws only leave this block: the tile is logged and skipped, and the loop goes on.
      try {
        const uint32_t x = tile.plane_origin[p].x, y = tile.plane_origin[p].y;
        if (x >= f->width || y >= f->height) throw std::runtime_error("Invalid coordinate");
        if (x != 0 || y != 0) {
          if (p > 1) throw std::runtime_error("Invalid plane index for dxt data");
          if (x % 4 || y % 4) throw std::runtime_error("Invalid coordinate for dxt texture");
          // Counts whole blocks, which is why the origin must be a multiple of 4. Origin (8192, 4)
          // with 16-byte blocks gives one linesize plus 2048 * 16 = 32768 bytes.
          offset = uint64_t(y / 4) * uint64_t(f->linesize[p]) + uint64_t(x / 4) * f->block_bytes[p];
        }
        src = f->data[p] + offset;
      } catch (const std::runtime_error& e) {
        log_line("Fail to get tile data for plane : " + std::to_string(p) + " (" + e.what() + ")");
        continue;
      }
      const uint64_t k = uint64_t(t) * planes_count + p;
      if (k >= array_textures.size()) {
        log_line("Invalid tex index : " + std::to_string(k) +
                 " (Max : " + std::to_string(array_textures.size()) + ")");
        continue;
      }
      pelmo::GpuTexture* tex = array_textures[size_t(k)].get();
      // The offset lies inside the plane: the layout check above bounds every tile origin.
      if (!tex || !tex->replace_region(0, 0, tile.plane_size[p].w, tile.plane_size[p].h, src,
                                       size_t(f->linesize[p]), size_t(f->data_size[p] - offset)))
        log_line("ERROR : texture upload failed for tile : " + std::to_string(t) +
                 " plane : " + std::to_string(p));
    }
  }
  // Remembered for need_update_tile_texture, which also compares frame_num; that one is left to
  // the caller.
  src_video_frame_width = f->width;
  src_video_frame_height = f->height;
  src_video_frame_fmt = 39;
  src_video_data_descriptor = uint32_t(f->data_descriptor);
}

// The frame must not be null here, unlike in the copy. Any difference in number, size or format
// asks for an upload.
bool TileTexture::need_update_tile_texture(const VideoFrame* f) const {
  if (f->frame_number != frame_num || f->width != src_video_frame_width ||
      f->height != src_video_frame_height)
    return true;
  if (f->is_raw ? uint32_t(f->pix_fmt) != src_video_frame_fmt
                : uint32_t(f->data_descriptor) != src_video_data_descriptor)
    return true;
  log_line("No need update tile texture");
  return false;
}

pelmo::GpuTexture* TileTexture::get_texture_for_tile(uint32_t tile, uint32_t plane) const {
  // Checked before the index is formed, since a plane too high would land on the next tile: with
  // one plane per tile, tile 0 plane 1 would give the texture of tile 1.
  if (plane >= planes_count) {
    log_line("Invalid index plane : " + std::to_string(plane) +
             " ; Planes count : " + std::to_string(planes_count));
    return nullptr;
  }
  const uint64_t k = uint64_t(tile) * planes_count + plane;
  if (k >= array_textures.size()) {
    log_line("Invalid index tex : " + std::to_string(k) + " (tile : " + std::to_string(tile) +
             " ; Plane : " + std::to_string(plane) + ")");
    return nullptr;
  }
  // Borrowed from array_textures, and null if no texture could be created for this place.
  return array_textures[size_t(k)].get();
}

void TileTexture::clear() {
  planes_count = 0;
  array_textures.clear();
}
