// HAP frame decoding: parses the input as one HAP frame, then decodes each of its textures
// into a buffer of fixed capacity with the serial and the parallel chunk runners, which must
// agree byte for byte.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>

#include "media/hap/hap_decode.h"
#include "media/hap/hap_frame_info.h"
#include "media/hap/hap_section.h"

namespace {

constexpr uint64_t kCapacity = 4 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static std::unique_ptr<uint8_t[]> serial(new uint8_t[kCapacity]);
  static std::unique_ptr<uint8_t[]> parallel(new uint8_t[kCapacity]);

  HapFrameInfo info;
  uint32_t textures = 1;
  try {
    hap_frame_info_init(&info, 64, 32, data, size);
    textures = info.texture_count;
    hap_frame_info_free(&info);
  } catch (const std::exception&) {
    // A frame the player refuses still goes through the decoder below.
  }
  uint32_t count = 0;
  if (hap_get_frame_texture_count(data, size, &count) == HAP_RESULT_NO_ERROR && count > textures) textures = count;

  for (uint32_t t = 0; t < textures && t < 2; ++t) {
    uint64_t used_s = 0, used_p = 0;
    uint32_t format_s = 0, format_p = 0;
    const HapResult rs = hap_decode(data, size, t, hap_decode_callback_serial, nullptr, serial.get(), kCapacity,
                                    &used_s, &format_s);
    const HapResult rp = hap_decode(data, size, t, hap_decode_callback_parallel, nullptr, parallel.get(),
                                    kCapacity, &used_p, &format_p);
    if (rs != rp || format_s != format_p) abort();
    if (rs == HAP_RESULT_NO_ERROR) {
      if (used_s != used_p || used_s > kCapacity) abort();
      if (std::memcmp(serial.get(), parallel.get(), used_s) != 0) abort();
    }
    // A too small buffer must be refused, never overrun.
    if (rs == HAP_RESULT_NO_ERROR && used_s > 0) {
      uint64_t used = 0;
      uint32_t format = 0;
      std::unique_ptr<uint8_t[]> tight(new uint8_t[used_s - 1 ? used_s - 1 : 1]);
      const HapResult r = hap_decode(data, size, t, hap_decode_callback_serial, nullptr, tight.get(), used_s - 1,
                                     &used, &format);
      if (r == HAP_RESULT_NO_ERROR) abort();
    }
  }
  return 0;
}
