// Variable to constant frame rate: each output frame at i / fps takes the source sample
// nearest in time, repeating or skipping samples as needed.
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

void mov_convert_vfr_to_cfr(Mov_Demuxer* d, const std::vector<OffsetLen>& samples, const std::vector<double>& times,
                            uint64_t nb_times) {
  const uint32_t frames = d->duration_f;
  if (frames == 0) throw std::runtime_error("Can't find enough frames");
  // Only absurd durations (a few samples lasting hours at the rate of the shortest one) ask
  // for more: such a table is refused like a failed allocation rather than built.
  if (frames > kMovMaxConvertedFrames) throw std::bad_alloc();
  d->video_seek_table = static_cast<OffsetLen*>(calloc(frames, sizeof(OffsetLen)));
  if (!d->video_seek_table) throw std::bad_alloc();
  OffsetLen* out = d->video_seek_table;
  out[0] = samples[0];
  if (frames == 1) return;

  // Samples that have both a time and a seek entry.
  const uint64_t limit = std::min<uint64_t>(times.size(), samples.size());
  const double step = 1.0 / d->video_fps_f;
  double t = 0.0;
  uint64_t current = 0;
  for (uint32_t i = 1; i < frames; ++i) {
    t += step;
    uint64_t chosen = current;
    if (current >= nb_times || current >= limit) {
      if (current >= nb_times) {
        engine_printf("Warning, invalid sample start : %u ; (Max : %u)\n", uint32_t(current), uint32_t(nb_times));
      }
    } else if (current == nb_times - 1 || t == times[current]) {
      // repeat
    } else {
      double best = std::fabs(t - times[current]);
      for (uint64_t j = current + 1;; ++j) {
        if (j >= limit) {
          chosen = limit - 1;
          break;
        }
        if (t == times[j]) {
          chosen = j;
          break;
        }
        const double dist = std::fabs(t - times[j]);
        if (dist < best) {
          best = dist;
          continue;
        }
        chosen = j - 1;  // ties keep the earlier sample
        break;
      }
    }
    if (chosen == current) {
      ++d->nb_duplicate_video_frames;
    } else if (chosen > current + 1) {
      d->nb_drop_video_frames += uint32_t(chosen - current - 1);
    }
    out[i] = samples[chosen];
    current = chosen;
  }
}
