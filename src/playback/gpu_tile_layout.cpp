/*
 * Divides a picture into a grid of tiles that fit the GPU's largest texture and describes the
 * texture planes of each. The build step rounds the limits, looks up the plane types, sizes the
 * grid and then walks it row by row. A tile's planes are filled before its origins, because
 * nb_planes bounds the loop that sets them.
 */
#include "playback/gpu_tile_layout.h"

#include <algorithm>
#include <cstdint>
#include <new>
#include <stdexcept>

#include "platform/base/log.h"

const uint32_t* gpu_tile_plane_types(uint32_t data_descriptor) {
  static constexpr uint32_t kTypes[6][3] = {
      {GPU_PLANE_BC1, GPU_PLANE_END, GPU_PLANE_END},  // 13 HAP
      {GPU_PLANE_BC3, GPU_PLANE_END, GPU_PLANE_END},  // 14 HAP Alpha
      {GPU_PLANE_BC3, GPU_PLANE_END, GPU_PLANE_END},  // 15 HAP Q
      {GPU_PLANE_BC3, GPU_PLANE_BC4, GPU_PLANE_END},  // 16 HAP Q Alpha
      {GPU_PLANE_BC4, GPU_PLANE_END, GPU_PLANE_END},  // 17 HAP Alpha Only
      {GPU_PLANE_BC7, GPU_PLANE_END, GPU_PLANE_END},  // 18 HAP R
  };
  if (data_descriptor < 13 || data_descriptor > 18) throw std::runtime_error("Unknown frame data");
  return kTypes[data_descriptor - 13];
}

void tile_info_set_planes(GpuTextureTileInfo* tile, uint32_t w, uint32_t h, const uint32_t* types) {
  // Textures are stored in 4x4 blocks, so the allocated side is rounded up: 1081 becomes 1084, and
  // 1080 stays.
  const uint32_t aw = uint32_t((uint64_t{w} + 3) & ~uint64_t{3});
  const uint32_t ah = uint32_t((uint64_t{h} + 3) & ~uint64_t{3});
  // Stops at GPU_PLANE_END or after four planes, the length of the tile's arrays. The rows of
  // kTypes have three entries, so their end mark is what keeps this from reading past them.
  for (uint32_t i = 0; i < 4 && types[i] != GPU_PLANE_END; ++i) {
    tile->nb_planes = i + 1;
    tile->plane_size[i] = {w, h};
    tile->plane_alloc_size[i] = {aw, ah};
    tile->plane_type[i] = types[i];
  }
}

void gpu_tile_layout_build(ArrayGpuTextureTileInfo* layout, uint32_t width, uint32_t height,
                           GpuUint32Size max_gpu_dim, uint32_t data_descriptor) {
  if (width == 0 || height == 0) {
    pelmo::log_line("ERROR : Invalid dim image zero");
    layout->count = 0;
    return;
  }
  // Rounding down keeps inner tile edges on block borders: 16383 becomes 16380. A limit below 4
  // becomes 0 and is refused next.
  const uint32_t mx = max_gpu_dim.w & ~3u, my = max_gpu_dim.h & ~3u;
  if (mx == 0 || my == 0) {
    pelmo::log_line("ERROR : Invalid dim max gpu zero");
    layout->count = 0;
    return;
  }
  if (layout->_video_size == GpuUint32Size{width, height} && layout->_max_gpu_dim == max_gpu_dim &&
      layout->_raw_pix_fmt == 39 && layout->_data_descriptor == data_descriptor)
    return;
  const uint32_t* types = gpu_tile_plane_types(data_descriptor);

  // Rounds up: 10000 pixels with a limit of 4096 need 3 columns, of 4096, 4096 and 1808.
  const uint32_t nx = width > mx ? (width + mx - 1) / mx : 1;
  const uint32_t ny = height > my ? (height + my - 1) / my : 1;
  const uint64_t tiles = uint64_t{nx} * ny;
  // Bounds the grid so that both its tile count and its size in bytes fit in 32 bits.
  if (tiles > UINT32_MAX / sizeof(GpuTextureTileInfo)) throw std::bad_alloc();
  const uint32_t n = uint32_t(tiles);
  if (n > layout->_alloc_count) {
    layout->array.clear();
    layout->count = layout->_alloc_count = 0;
    layout->array.resize(n);
    layout->_alloc_count = n;
  }
  layout->count = n;
  // Reused entries must be reset, since tile_info_set_planes writes only the planes in use and
  // would leave the second plane of an earlier layout behind.
  std::fill(layout->array.begin(), layout->array.begin() + n, GpuTextureTileInfo{});

  if (n == 1) {
    GpuTextureTileInfo& t = layout->array[0];
    tile_info_set_planes(&t, width, height, types);
    for (uint32_t p = 0; p < t.nb_planes; ++p) t.plane_origin[p] = {0, 0};
    t.tile_rect[0] = 0, t.tile_rect[1] = 0, t.tile_rect[2] = 1, t.tile_rect[3] = 1;
  } else {
    uint32_t y = 0;
    for (uint32_t r = 0; r < ny; ++r) {
      const uint32_t th = std::min(height - y, my);
      uint32_t x = 0;
      for (uint32_t c = 0; c < nx; ++c) {
        // The last column takes what is left, as the last row does for the height.
        const uint32_t tw = std::min(width - x, mx);
        GpuTextureTileInfo& t = layout->array[size_t(r) * nx + c];
        tile_info_set_planes(&t, tw, th, types);
        for (uint32_t p = 0; p < t.nb_planes; ++p) t.plane_origin[p] = {x, y};
        // In the 10000-pixel example the third tile starts at 0.8192 and is 0.1808 wide.
        t.tile_rect[0] = float(x) / float(width);
        t.tile_rect[1] = float(y) / float(height);
        t.tile_rect[2] = float(tw) / float(width);
        t.tile_rect[3] = float(th) / float(height);
        x += tw;
      }
      y += th;
    }
  }
  layout->_video_size = {width, height};
  layout->_max_gpu_dim = max_gpu_dim;
  layout->_raw_pix_fmt = 39;
  layout->_data_descriptor = data_descriptor;
}
