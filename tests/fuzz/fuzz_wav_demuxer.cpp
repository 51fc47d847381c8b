// WAV/RF64 reader: opens the input and reads runs of samples at a few positions.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "fuzz_file.h"
#include "media/wav/wav_demuxer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pelmo::fuzz::FuzzFile file;
  static std::vector<uint8_t> buffer;
  WavDemuxer wav;
  wav_demuxer_init(wav);
  try {
    wav_demuxer_open(wav, file.write(data, size));
    (void)wav_demuxer_get_descriptor(wav);
    // For 24-bit stereo this must be 24 / 8 * 2 = 6; ruling out zero also protects the division
    // below.
    if (wav.bytes_per_frame == 0 || wav.bytes_per_frame != uint64_t{wav.bits_per_sample} / 8 * wav.channels) {
      abort();
    }
    if (wav.data_offset > wav.filesize) abort();
    if (wav.bytes_per_frame <= (1 << 20) && wav.nb_samples > 0) {
      // With 6-byte frames the quotient is 174762, so 4096 wins; with 1048576-byte frames it is 1,
      // so the buffer never exceeds 1 MiB.
      const uint64_t count = std::max<uint64_t>(1, std::min<uint64_t>(4096, (1 << 20) / wav.bytes_per_frame));
      buffer.resize(count * wav.bytes_per_frame);
      // The last start lies just past the final sample; nb_samples > 0 keeps nb_samples - 1 from
      // wrapping.
      for (const uint64_t start : {uint64_t{0}, wav.nb_samples / 3, wav.nb_samples - 1, wav.nb_samples}) {
        try {
          if (wav_demuxer_read_samples_locked(wav, buffer.data(), start, count) > count) abort();
        } catch (const std::exception&) {
        }
      }
    }
  } catch (const std::exception&) {
  }
  // Also reached when opening throws.
  wav_demuxer_close(wav);
  return 0;
}
