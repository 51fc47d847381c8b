// Sound reads through a track's chunk table, as stored in the file.
#include <cinttypes>
#include <cstring>
#include <mutex>
#include <stdexcept>

#include "media/io/file_io.h"
#include "media/mov/mov_internal.h"
#include "media/console/engine_console.h"

namespace {

// The byte of silence: 0x80 for unsigned 8-bit samples, else 0.
uint8_t silence_byte(const MovAudioTrackData& t) {
  const bool is_unsigned = !(t.pcm_flags & (MOV_PCM_FLAG_SIGNED_INT | MOV_PCM_FLAG_FLOAT));
  return t.bits_per_sample == 8 && is_unsigned ? 0x80 : 0;
}

}  // namespace

uint64_t mov_demuxer_read_audio_samples(Mov_Demuxer* d, void* dst, uint32_t track, uint64_t first, uint64_t count) {
  if (track >= d->nb_audio_tracks) {
    engine_printf("ERROR : Invalid audio track index : %u\n", track);
    throw std::runtime_error("Invalid audio track index");
  }
  const MovAudioTrackData& t = d->audio_tracks[track];
  if (!t.is_demuxable) {
    engine_printf("ERROR : Demuxing unsupported for track : %u\n", track);
    throw std::runtime_error("Demuxing audio track unsupported");
  }
  if (first >= t.nb_samples) {
    engine_printf("Warning : ask audio sample after track\n");
    return 0;
  }
  count = std::min(count, t.nb_samples - first);
  if (count == 0) throw std::runtime_error("0 sample to read");
  if (!t.chunks) throw std::runtime_error("Audio seek table not allocated");
  if (t.nb_first_equal_chunks == 0) throw std::runtime_error("Invalid first chunk count");

  // Chunk holding `first` and its position there: the leading run of equal chunks is
  // found by division, the rest by walking.
  uint64_t chunk = 0, pos = 0;
  const uint64_t run_samples = uint64_t{t.nb_first_equal_chunks} * t.first_chunk_nb_samples;
  if (first < run_samples) {
    chunk = first / t.first_chunk_nb_samples;
    pos = first % t.first_chunk_nb_samples;
  } else {
    uint64_t base = run_samples;
    chunk = t.nb_first_equal_chunks;
    while (chunk < t.nb_chunks && first - base >= t.chunks[chunk].nb_samples) {
      base += t.chunks[chunk].nb_samples;
      ++chunk;
    }
    if (chunk >= t.nb_chunks) {
      engine_printf("Can't find sample num : %" PRIu64 "\n", first);
      throw std::runtime_error("Can't find sample");
    }
    pos = first - base;
  }

  auto* out = static_cast<uint8_t*>(dst);
  uint64_t done = 0;
  while (done < count) {
    const uint64_t span = chunk < t.nb_chunks ? std::min(count - done, t.chunks[chunk].nb_samples - pos) : 0;
    if (span == 0) {
      engine_printf("ERROR empty data to read\n");
      return done;
    }
    if (t.chunks[chunk].offset == kMovSilentChunk) {
      std::memset(out, silence_byte(t), span * t.bytes_per_frame);
    } else {
      // The chunk table only holds chunks that end inside the file: no overflow here. Bytes
      // of a file changed since it was opened never become sound: the read throws.
      mov_demuxer_read_at(d, out, t.chunks[chunk].offset + pos * t.bytes_per_frame, span * t.bytes_per_frame);
    }
    out += span * t.bytes_per_frame;
    done += span;
    ++chunk;
    pos = 0;
  }
  return done;
}

uint64_t mov_demuxer_read_audio_samples_locked(Mov_Demuxer* d, void* dst, uint32_t track, uint64_t first,
                                               uint64_t count) {
  std::lock_guard<std::mutex> lock(*d->mutex_read);
  return mov_demuxer_read_audio_samples(d, dst, track, first, count);
}
