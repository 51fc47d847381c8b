// Every kernel under its name.
#include <iterator>

#include "media/kernels/kernel_list.h"

namespace {

// Name string and function come from the same tokens, so they cannot drift apart: ENTRY_CONV(a, b)
// yields {"pix_conv_a_to_b", pix_conv_a_to_b}. The trailing comma lets several lists stand side by
// side in one initialiser.
#define ENTRY_CONV(s, d) {"pix_conv_" #s "_to_" #d, pix_conv_##s##_to_##d},
#define ENTRY_ALPHA(s, d) \
  {"pix_premult_" #s "_to_" #d, pix_premult_##s##_to_##d}, {"pix_unpremult_" #s "_to_" #d, pix_unpremult_##s##_to_##d},
#define ENTRY_OPAQUE(w) {"pix_premult_opaque_" #w, pix_premult_opaque_##w},
#define ENTRY_NAMED(name) {#name, name},
#define ENTRY_AVX2(name) {#name "_avx2", name##_avx2},
// The depths are dropped here; the parameters exist because DEFINE_PLANE_CONV expands the same
// list and needs them.
#define ENTRY_PLANE(name, from, to) {#name, name},

constexpr PixKernelEntry kPix[] = {
    PIX_CONV_RGB_LIST(ENTRY_CONV) PIX_ALPHA_PAIR_LIST(ENTRY_ALPHA) PIX_PREMULT_OPAQUE_LIST(ENTRY_OPAQUE)
        PIX_CONV_422_LIST(ENTRY_NAMED) ENTRY_NAMED(scale_half_dim_rgba8) ENTRY_NAMED(scale_half_dim_rgbx8)
            PIX_AVX2_LIST(ENTRY_AVX2)};

constexpr PlaneKernelEntry kPlane[] = {
    {"plane_copy", plane_copy}, PLANE_CONV_LIST(ENTRY_PLANE) PLANE_AVX2_LIST(ENTRY_AVX2)};

constexpr PlaneFillEntry kFill[] = {PLANE_FILL_LIST(ENTRY_NAMED)};

}  // namespace

// Writes through count unconditionally, so it must not be null. The returned table has static
// storage and is never freed.
const PixKernelEntry* pix_kernel_registry(size_t* count) {
  *count = std::size(kPix);
  return kPix;
}

const PlaneKernelEntry* plane_kernel_registry(size_t* count) {
  *count = std::size(kPlane);
  return kPlane;
}

const PlaneFillEntry* plane_fill_registry(size_t* count) {
  *count = std::size(kFill);
  return kFill;
}
