// The GPU textures of a tile layout and the upload of HAP texture planes into them.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "media/frame/video_frame.h"
#include "platform/gpu/gpu_device.h"
#include "playback/gpu_tile_layout.h"

// The GPU pixel format of a tile plane type (Invalid above 7 and for "none").
pelmo::GpuPixelFormat gpu_plane_type_pixel_format(uint32_t plane_type);

class TileTexture {
 public:
  explicit TileTexture(std::shared_ptr<pelmo::GpuDevice> device);

  // Re-creates the textures for a layout (copied); nothing when it equals the current one.
  void alloc_realloc_buffer_from_tiles_infos(const ArrayGpuTextureTileInfo* layout);
  // Uploads every plane of every tile. A frame that does not match the layout (another
  // descriptor or size, raw pixels, or planes too small for it) is refused with a log line.
  void copy_data_from_video_frame(const VideoFrame* frame);
  pelmo::GpuTexture* get_texture_for_tile(uint32_t tile, uint32_t plane) const;
  bool need_update_tile_texture(const VideoFrame* frame) const;
  bool have_tex() const { return !array_textures.empty(); }
  void clear();

  uint32_t frame_num = 0xFFFFFFFF;
  uint32_t src_video_frame_fmt = 39;
  uint32_t src_video_data_descriptor = 19;
  uint32_t src_video_frame_width = 0, src_video_frame_height = 0;
  std::shared_ptr<pelmo::GpuDevice> device;
  // Texture of plane p of tile t at t * planes_count + p; null where the device refused one.
  std::vector<std::shared_ptr<pelmo::GpuTexture>> array_textures;
  uint64_t planes_count = 0;
  ArrayGpuTextureTileInfo tiles_info;

 private:
  bool frame_matches_layout(const VideoFrame* frame) const;
};
