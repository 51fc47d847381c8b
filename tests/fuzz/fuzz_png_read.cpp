// PNG reading: the input as a picture file, its header probed, then loaded at 8 and at 16 bits.
#include <cstdint>
#include <exception>

#include "fuzz_file.h"
#include "media/frame/video_frame.h"
#include "processing/image/png_read.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pelmo::fuzz::FuzzFile file;
  const char* path = file.write(data, size);
  PngHeaderInfo info{};
  try {
    image_file_read_png_header(path, &info);
  } catch (const std::exception&) {
    return 0;
  }
  // A header may honestly declare a huge picture; the target keeps its own memory small.
  if (uint64_t{info.width} * info.height > (uint64_t{1} << 22)) return 0;
  for (const bool sixteen_bits : {false, true}) {
    try {
      VideoFrame* frame = image_file_load_png_ex(path, sixteen_bits);
      video_frame_free(&frame);
    } catch (const std::exception&) {
    }
  }
  return 0;
}
