// Scalar build of the background merge kernels.
#include "processing/video/bg_merge_kernel_impl.h"

BgMergeKernel bg_merge_kernel_lookup(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg_mode, bool in_place) {
  return bg_merge_lookup_impl(kind, fmt, straight, bg_mode, in_place);
}
