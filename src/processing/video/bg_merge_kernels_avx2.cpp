// AVX2 build of the background merge kernels: the same expressions, vectorised by the
// compiler for AVX2 (the library keeps fused multiply-add off, so the bytes are the same).
#include "processing/video/bg_merge_kernel_impl.h"

BgMergeKernel bg_merge_kernel_lookup_avx2(uint32_t kind, PixFmt fmt, bool straight, uint32_t bg_mode,
                                          bool in_place) {
  return bg_merge_lookup_impl(kind, fmt, straight, bg_mode, in_place);
}
