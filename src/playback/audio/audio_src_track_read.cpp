// Forward and backward reads of a sound source inside its in/out range.
//
// With loop, the range [in, in + length) repeats: the track's data up to the range's read
// end, silence from there to in + length, then `in` again, so the period is always the
// range length, that of the picture loop (a range of no whole number of samples makes a pass
// one sample longer now and then: see pass_length), and every read produces exactly what was
// asked, whatever the in point and wherever the track ends. A looping read that starts past the
// range starts again at `in`; backwards, one outside the range starts at its last sample.
// Without loop, a forward read past the data gives silence and the position keeps growing;
// a backward one that passes the in sample gives silence and stays at AUDIO_SRC_BEFORE_START.
#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "media/audio/audio_alloc.h"
#include "playback/audio/audio_src_log.h"
#include "playback/audio/audio_src_track.h"
#include "processing/audio/audio_conv_to_planar.h"

namespace {

uint64_t add_saturated(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The length of a looping read's pass `w` through the range: the rounded ends of w and w + 1
// exact lengths apart, so that no rounding adds up over the passes (the first pass is the
// range itself).
uint64_t pass_length(const PlayerAudioSrcTrack& r, uint64_t w) {
  const double x = r.range_exact_samples;
  if (!(x >= 1.0) || std::fabs(x - static_cast<double>(r.range_nb_samples)) > 1.0) return r.range_nb_samples;
  const double from = r.range_exact_start + static_cast<double>(w) * x;
  const int64_t n = std::llround(from + x) - std::llround(from);
  return n > 0 ? static_cast<uint64_t>(n) : r.range_nb_samples;
}

}  // namespace

// Up to n frames from the reader at p (p below the track's sample count). The caller holds
// the reader's read mutex. A reader error counts as nothing read, and so does a file that
// changed on disk since it was opened: what a read brings then is not its sound.
uint64_t AudioSrcTrack::read_from_reader(const PlayerAudioSrcTrack& r, uint8_t* dst, uint64_t p, uint64_t n) {
  try {
    if (r.demuxer_type == AUDIO_SRC_DEMUXER_WAV) {
      return wav_demuxer_read_samples(*static_cast<WavDemuxer*>(r.demuxer), dst, p, n);
    }
    return mov_demuxer_read_audio_samples(static_cast<Mov_Demuxer*>(r.demuxer), dst, r.mov_track_index, p, n);
  } catch (const FileChangedError&) {
    return 0;  // told once, by the reader
  } catch (const std::runtime_error& e) {
    audio_src_log("Audio read error : %s", e.what());
    return 0;
  }
}

void AudioSrcTrack::produce_forward(const PlayerAudioSrcTrack& r, uint8_t* dst, uint64_t p, uint64_t n,
                                    uint64_t frame_bytes) {
  const uint64_t read_end = std::min(r.range_read_end, r.nb_samples);
  while (n > 0) {
    if (p >= read_end) {
      audio_conv_fill_silence(dst, r.descriptor, n, r.channels);
      return;
    }
    const uint64_t k = std::min(read_end - p, n);
    const uint64_t got = read_from_reader(r, dst, p, k);
    if (got < k) {
      if (!file_changed_on_disk())
        audio_src_log("Warning, can't read %llu samples (%llu read)", static_cast<unsigned long long>(k),
                      static_cast<unsigned long long>(got));
      // What could not be read plays as silence rather than as stale buffer contents.
      audio_conv_fill_silence(dst + got * frame_bytes, r.descriptor, k - got, r.channels);
    }
    dst += k * frame_bytes;
    p += k;
    n -= k;
  }
}

namespace {

// The reader's own read mutex (shared with the frame cache for a movie).
std::mutex* reader_mutex(const PlayerAudioSrcTrack& r) {
  if (r.demuxer_type == AUDIO_SRC_DEMUXER_WAV) return static_cast<WavDemuxer*>(r.demuxer)->mutex_read;
  return static_cast<Mov_Demuxer*>(r.demuxer)->mutex_read;
}

// Messages of a read that cannot start; true when it can.
bool have_reader(const PlayerAudioSrcTrack* r) {
  if (!r || !r->demuxer) {
    audio_src_log("No audio demuxer");
    return false;
  }
  if (r->demuxer_type == AUDIO_SRC_DEMUXER_NONE) {
    audio_src_log("No unsupported audio demuxer");
    return false;
  }
  return true;
}

}  // namespace

std::optional<PlayerAudioSrcTrack> AudioSrcTrack::record_for_read(uint64_t* changes) const {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (!have_reader(rec_.get())) return std::nullopt;
  *changes = range_or_position_changes_;
  return *rec_;
}

void AudioSrcTrack::store_read_end(uint64_t changes, uint64_t next_sample, uint64_t loop_pass) {
  std::lock_guard<std::mutex> lock(mutex_state_);
  if (changes != range_or_position_changes_) return;
  rec_->next_sample_to_read = next_sample;
  rec_->loop_pass = loop_pass;
}

uint64_t AudioSrcTrack::read_samples_to(uint8_t** dst, uint64_t from_sample, uint32_t nb_samples, bool with_loop) {
  if (nb_samples == 0) {
    audio_src_log("Warning, requested 0 sample to read");
    return from_sample;
  }
  std::lock_guard<std::mutex> reading(mutex_read_);
  uint64_t changes = 0;
  std::optional<PlayerAudioSrcTrack> record = record_for_read(&changes);
  if (!record) return 0;
  PlayerAudioSrcTrack& r = *record;
  std::mutex* mutex = reader_mutex(r);
  if (!mutex) throw std::runtime_error("Audio demuxer not open");
  std::unique_lock<std::mutex> read_lock(*mutex);

  const uint64_t frame_bytes = uint64_t{r.channels} * r.nb_bytes_by_sample;
  const uint64_t in = r.range_start_sample;
  const uint64_t len = r.range_nb_samples;
  uint64_t p = from_sample;
  uint64_t remaining = nb_samples;
  uint8_t* out = *dst;
  if (!with_loop || len == 0 || len > UINT64_MAX - in) {
    produce_forward(r, out, p, remaining, frame_bytes);
    p = add_saturated(p, remaining);
  } else {
    uint64_t end = in + pass_length(r, r.loop_pass);
    if (p >= end) p = in;
    while (remaining > 0) {
      const uint64_t k = std::min(end - p, remaining);
      produce_forward(r, out, p, k, frame_bytes);
      out += k * frame_bytes;
      remaining -= k;
      p += k;
      if (p >= end) {
        p = in;
        end = in + pass_length(r, ++r.loop_pass);
      }
    }
  }
  read_lock.unlock();
  *dst += uint64_t{nb_samples} * frame_bytes;
  store_read_end(changes, p, r.loop_pass);
  return p;
}

uint64_t AudioSrcTrack::read_reverse_samples_to(uint8_t** dst, uint64_t from_sample, uint32_t nb_samples,
                                                bool with_loop) {
  if (nb_samples == 0) {
    audio_src_log("Warning, requested 0 sample to read");
    return from_sample;
  }
  std::lock_guard<std::mutex> reading(mutex_read_);
  uint64_t changes = 0;
  std::optional<PlayerAudioSrcTrack> record = record_for_read(&changes);
  if (!record) return 0;
  PlayerAudioSrcTrack& r = *record;

  const uint64_t frame_bytes = uint64_t{r.channels} * r.nb_bytes_by_sample;
  if (frame_bytes == 0) throw std::runtime_error("Can't allocate reverse data (O)");
  if (frame_bytes > UINT32_MAX / nb_samples) {
    throw std::runtime_error("Can't allocate reverse data (" + std::to_string(frame_bytes) + " x " +
                             std::to_string(nb_samples) + ")");
  }
  const uint64_t bytes = frame_bytes * nb_samples;
  // The scratch buffer belongs to the reads (under mutex_read_), not to the copied record.
  if (rec_->reverse_buf_size < bytes) {
    audio_buffer_free(rec_->reverse_buf);
    rec_->reverse_buf = nullptr;
    rec_->reverse_buf_size = 0;
    rec_->reverse_buf = audio_buffer_alloc(bytes);  // throws std::bad_alloc
    rec_->reverse_buf_size = static_cast<uint32_t>(bytes);
  }
  uint8_t* const scratch = rec_->reverse_buf;

  std::mutex* mutex = reader_mutex(r);
  if (!mutex) throw std::runtime_error("Audio demuxer not open");
  std::unique_lock<std::mutex> read_lock(*mutex);

  const uint64_t in = r.range_start_sample;
  const uint64_t len = r.range_nb_samples;
  uint64_t p = from_sample;
  uint64_t remaining = nb_samples;
  uint8_t* out = *dst;
  // Produces positions lo..hi (hi - lo + 1 frames) in descending order.
  auto produce_down = [&](uint64_t lo, uint64_t count) {
    produce_forward(r, scratch, lo, count, frame_bytes);
    audio_conv_copy_reversed(out, scratch, count, frame_bytes);
    out += count * frame_bytes;
    remaining -= count;
  };
  if (!with_loop || len == 0 || len > UINT64_MAX - in) {
    // Down to the range's in sample, then silence, as a forward read ends at its read end:
    // the run never jumps back to the end of the range.
    if (p != AUDIO_SRC_BEFORE_START && p >= in) {
      const uint64_t k = std::min(p - in + 1, remaining);
      const uint64_t lo = p - k + 1;
      produce_down(lo, k);
      p = lo == in ? AUDIO_SRC_BEFORE_START : lo - 1;
    } else {
      p = AUDIO_SRC_BEFORE_START;
    }
    if (remaining > 0) audio_conv_fill_silence(out, r.descriptor, remaining, r.channels);
  } else {
    uint64_t end = in + pass_length(r, r.loop_pass);
    if (p < in || p >= end) p = end - 1;
    while (remaining > 0) {
      const uint64_t k = std::min(p - in + 1, remaining);
      const uint64_t lo = p - k + 1;
      produce_down(lo, k);
      if (lo == in) {
        end = in + pass_length(r, ++r.loop_pass);
        p = end - 1;
      } else {
        p = lo - 1;
      }
    }
  }
  read_lock.unlock();
  *dst += uint64_t{nb_samples} * frame_bytes;
  store_read_end(changes, p, r.loop_pass);
  return p;
}
