// Tile layout of a picture on the GPU: a picture larger than the largest texture size is
// cut into a grid of tiles, each with its own textures of texture blocks.
#pragma once

#include <cstdint>
#include <vector>

struct GpuUint32Size {
  uint32_t w = 0, h = 0;
  bool operator==(const GpuUint32Size&) const = default;
};

struct GpuUint32Point2D {
  uint32_t x = 0, y = 0;
  bool operator==(const GpuUint32Point2D&) const = default;
};

// The kind of one texture plane.
using GpuTexturePlaneType = uint32_t;
enum : GpuTexturePlaneType {
  GPU_PLANE_RAW_RGBA8 = 0,
  GPU_PLANE_NONE = 1,
  GPU_PLANE_RAW_R8 = 2,
  GPU_PLANE_RAW_R16 = 3,
  GPU_PLANE_BC1 = 4,
  GPU_PLANE_BC3 = 5,
  GPU_PLANE_BC7 = 6,
  GPU_PLANE_BC4 = 7,
  GPU_PLANE_END = 8,  // ends a plane list
};

struct GpuTextureTileInfo {
  uint32_t nb_planes = 0;
  GpuUint32Size plane_size[4];
  GpuUint32Size plane_alloc_size[4];  // plane_size rounded up to multiples of 4
  GpuUint32Point2D plane_origin[4];   // top-left pixel of the tile in the picture
  uint32_t plane_type[4] = {GPU_PLANE_END, GPU_PLANE_END, GPU_PLANE_END, GPU_PLANE_END};
  float tile_rect[4] = {};  // x, y, w, h as fractions of the picture
};

struct ArrayGpuTextureTileInfo {
  std::vector<GpuTextureTileInfo> array;  // row-major, top row first; only grows
  uint32_t count = 0;
  uint32_t _alloc_count = 0;
  GpuUint32Size _video_size;
  GpuUint32Size _max_gpu_dim;
  uint32_t _raw_pix_fmt = 39;
  uint32_t _data_descriptor = 19;
};

// The plane types of texture data descriptor 13 to 18, ended by GPU_PLANE_END; other
// descriptors throw "Unknown frame data".
const uint32_t* gpu_tile_plane_types(uint32_t data_descriptor);

// Fills the planes of one tile of w x h pixels from a plane-type list; leaves origins and
// tile_rect to the caller.
void tile_info_set_planes(GpuTextureTileInfo* tile, uint32_t w, uint32_t h, const uint32_t* types);

// Cuts a width x height picture of texture data descriptor `data_descriptor` into tiles no
// larger than `max_gpu_dim` (each side rounded down to a multiple of 4). A zero picture side
// or a zero largest size leaves no tiles (logged); the same request as the layout's last one
// leaves it unchanged. Throws "Unknown frame data" for a descriptor without texture planes,
// and std::bad_alloc.
void gpu_tile_layout_build(ArrayGpuTextureTileInfo* layout, uint32_t width, uint32_t height,
                           GpuUint32Size max_gpu_dim, uint32_t data_descriptor);
