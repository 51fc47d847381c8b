// Edit lists: which stretches of a track's media the movie presents, and when. An empty
// edit delays what follows (the picture waits on the next frame, the sound is silent);
// the other edits select media from a time for a duration. Only a media rate of 1 is
// applied: a track with another rate plays its whole media and the movie says so.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

namespace {

struct MovEdit {
  uint64_t duration;   // movie time scale
  int64_t media_time;  // media time scale; -1 for an empty edit
  int32_t rate;        // 16.16
};

constexpr int32_t kRateOne = 0x10000;
// Longest sound track an edit list may make: 2^40 samples (264 days at 48 kHz).
constexpr uint64_t kMaxEditedSamples = uint64_t{1} << 40;
// Most chunk entries of an edited sound track (256 MiB of table).
constexpr uint64_t kMaxEditedChunks = uint64_t{1} << 24;

// v * to / from, rounded to nearest; saturates instead of overflowing.
uint64_t rescale(uint64_t v, uint64_t to, uint64_t from) {
  const unsigned __int128 r = (static_cast<unsigned __int128>(v) * to + from / 2) / from;
  return r > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(r);
}

uint64_t add_sat(uint64_t a, uint64_t b) { return b > UINT64_MAX - a ? UINT64_MAX : a + b; }

// The edits of the track, empty when it has none, when the movie has no time scale or
// when the list is damaged (the track then plays its whole media). A media rate other
// than 1 also gives none, and marks the movie.
std::vector<MovEdit> read_edits(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov) {
  std::vector<MovEdit> edits;
  const MovAtomLoc loc = atoms.elst;
  if ((loc.offset == 0 && loc.len == 0) || d->movie_timescale == 0) return edits;
  const uint8_t* p = moov + loc.offset;
  if (loc.len < 8) {
    engine_printf("Warning : Elst atom too small (%u) : edit list ignored\n", loc.len);
    return edits;
  }
  const bool v1 = p[0] == 1;
  const uint32_t entry_size = v1 ? 20 : 12;
  uint64_t count = mov_rb32(p + 4);
  if (count * entry_size > loc.len - 8) {
    count = (loc.len - 8) / entry_size;
    engine_printf("Warning : not enough space for Elst entries, clamp to %" PRIu64 "\n", count);
  }
  edits.reserve(count);
  for (uint64_t i = 0; i < count; ++i) {
    const uint8_t* e = p + 8 + i * entry_size;
    MovEdit edit{};
    if (v1) {
      edit.duration = mov_rb64(e);
      edit.media_time = static_cast<int64_t>(mov_rb64(e + 8));
      edit.rate = static_cast<int32_t>(mov_rb32(e + 16));
    } else {
      edit.duration = mov_rb32(e);
      edit.media_time = static_cast<int32_t>(mov_rb32(e + 4));
      edit.rate = static_cast<int32_t>(mov_rb32(e + 8));
    }
    if (edit.media_time < -1) {
      engine_printf("Warning : Invalid edit media time : %" PRId64 " : edit list ignored\n", edit.media_time);
      return {};
    }
    if (edit.media_time != -1 && edit.rate != kRateOne) {
      engine_printf("Warning : Edit list media rate %d/65536 unsupported : edit list ignored\n", edit.rate);
      d->edit_list_flags |= MOV_EDITS_RATE_UNSUPPORTED;
      return {};
    }
    edits.push_back(edit);
  }
  return edits;
}

// Start time of each of `nb` samples in the media time scale, from the "stts" entries.
std::vector<uint64_t> sample_times(const MovTrakAtoms& atoms, const uint8_t* moov, size_t nb) {
  std::vector<uint64_t> times;
  times.reserve(nb);
  const uint8_t* stts = moov + atoms.stts.offset;
  uint64_t entries = atoms.stts.len >= 8 ? mov_rb32(stts + 4) : 0;
  entries = std::min<uint64_t>(entries, atoms.stts.len >= 8 ? (atoms.stts.len - 8) / 8 : 0);
  uint64_t t = 0;
  for (uint64_t k = 0; k < entries && times.size() < nb; ++k) {
    const uint32_t count = mov_rb32(stts + 8 + 8 * k);
    const uint32_t dur = mov_rb32(stts + 12 + 8 * k);
    for (uint32_t s = 0; s < count && times.size() < nb; ++s) {
      times.push_back(t);
      t = add_sat(t, dur);
    }
  }
  times.resize(nb, t);  // samples the table does not time keep the last time
  return times;
}

// What the edits make of a video track: the samples presented, in order, each with its
// presentation time and the time of empty edits just before it.
struct VideoEdits {
  std::vector<uint32_t> order;
  std::vector<double> times;        // seconds
  std::vector<double> gaps_before;  // seconds of empty edits before each sample
  double gap_after = 0.0;           // seconds of empty edits after the last sample
  double total = 0.0;               // seconds of all the edits
  bool is_identity = true;          // every sample once, in order, without gaps
};

VideoEdits apply_edits(const std::vector<MovEdit>& edits, const std::vector<uint64_t>& media_times,
                       uint32_t timescale, uint32_t movie_timescale) {
  VideoEdits v;
  uint64_t start = 0;       // movie time scale
  uint64_t empty_run = 0;   // movie time scale
  for (const MovEdit& e : edits) {
    if (e.media_time == -1) {
      empty_run = add_sat(empty_run, e.duration);
      start = add_sat(start, e.duration);
      v.is_identity = false;
      continue;
    }
    const uint64_t from = static_cast<uint64_t>(e.media_time);
    const uint64_t to = add_sat(from, rescale(e.duration, timescale, movie_timescale));
    const auto first = std::lower_bound(media_times.begin(), media_times.end(), from);
    const auto last = std::lower_bound(first, media_times.end(), to);
    for (auto it = first; it != last; ++it) {
      const uint32_t index = static_cast<uint32_t>(it - media_times.begin());
      if (index != v.order.size()) v.is_identity = false;
      v.order.push_back(index);
      v.times.push_back(double(start) / movie_timescale + double(*it - from) / timescale);
      v.gaps_before.push_back(double(empty_run) / movie_timescale);
      empty_run = 0;
    }
    start = add_sat(start, e.duration);
  }
  v.gap_after = double(empty_run) / movie_timescale;
  v.total = double(start) / movie_timescale;
  if (v.order.size() != media_times.size()) v.is_identity = false;
  return v;
}

uint32_t frames_for(double seconds, double fps) { return mov_clamp_u32(std::round(seconds * fps)); }

}  // namespace

bool mov_apply_video_edits(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov,
                           const std::vector<OffsetLen>& samples, uint32_t timescale) {
  const std::vector<MovEdit> edits = read_edits(d, atoms, moov);
  if (edits.empty() || samples.empty() || timescale == 0) return false;
  const VideoEdits v = apply_edits(edits, sample_times(atoms, moov, samples.size()), timescale, d->movie_timescale);
  if (v.is_identity) return false;
  if (v.order.empty()) {
    engine_printf("Warning : No video frame in the edit list : edit list ignored\n");
    return false;
  }
  const double fps = d->video_fps_f;
  std::vector<OffsetLen> presented;
  std::vector<double> times;
  for (size_t k = 0; k < v.order.size(); ++k) {
    presented.push_back(samples[v.order[k]]);
    times.push_back(v.times[k]);
  }

  if (d->is_vfps && !(d->demuxing_flags & MOV_DEMUXING_KEEP_VFR)) {
    // Variable rate: the presentation times go through the usual conversion, which
    // holds the first frame over a leading empty edit.
    const uint32_t frames = std::max<uint32_t>(1, frames_for(v.total, fps));
    if (frames > kMovMaxConvertedFrames) {
      engine_printf("Warning : Edit list too long (%u frames) : edit list ignored\n", frames);
      return false;
    }
    free(d->video_seek_table);
    d->video_seek_table = nullptr;
    d->duration_f = frames;
    mov_convert_vfr_to_cfr(d, presented, times, times.size());
    return true;
  }

  // Constant rate: the frames presented one after the other, each empty edit held on
  // the frame that follows it (the last frame for empty edits at the end).
  uint64_t frames = v.order.size();
  for (double gap : v.gaps_before) frames += frames_for(gap, fps);
  frames += frames_for(v.gap_after, fps);
  if (frames > kMovMaxConvertedFrames) {
    engine_printf("Warning : Edit list too long (%" PRIu64 " frames) : edit list ignored\n", frames);
    return false;
  }
  auto* table = static_cast<OffsetLen*>(malloc(sizeof(OffsetLen) * frames));
  if (!table) throw std::bad_alloc();
  uint64_t at = 0;
  for (size_t k = 0; k < presented.size(); ++k) {
    for (uint32_t r = frames_for(v.gaps_before[k], fps); r > 0; --r) table[at++] = presented[k];
    table[at++] = presented[k];
  }
  for (uint32_t r = frames_for(v.gap_after, fps); r > 0; --r) table[at++] = presented.back();
  free(d->video_seek_table);
  d->video_seek_table = table;
  d->duration_f = static_cast<uint32_t>(frames);
  return true;
}

void mov_apply_sound_edits(Mov_Demuxer* d, MovAudioTrackData& t, const MovTrakAtoms& atoms, const uint8_t* moov) {
  const std::vector<MovEdit> edits = read_edits(d, atoms, moov);
  if (edits.empty() || !t.chunks || t.frequency == 0) return;
  // The whole media from its start, once: nothing to change.
  const MovEdit& e0 = edits[0];
  if (edits.size() == 1 && e0.media_time == 0 &&
      rescale(e0.duration, t.frequency, d->movie_timescale) >= t.nb_samples)
    return;

  std::vector<uint64_t> starts(t.nb_chunks);  // first sample of each chunk
  uint64_t base = 0;
  for (uint32_t k = 0; k < t.nb_chunks; ++k) {
    starts[k] = base;
    base += t.chunks[k].nb_samples;
  }
  const uint64_t media_samples = std::min(base, t.nb_samples);

  std::vector<MovAudioChunk> out;
  uint64_t total = 0;
  auto push = [&](uint64_t offset, uint64_t count) {
    total = add_sat(total, count);
    while (count > 0 && out.size() <= kMaxEditedChunks && total <= kMaxEditedSamples) {
      const uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(count, UINT32_MAX));
      out.push_back({offset, n});
      if (offset != kMovSilentChunk) offset += uint64_t{n} * t.bytes_per_frame;
      count -= n;
    }
  };
  for (const MovEdit& e : edits) {
    if (out.size() > kMaxEditedChunks || total > kMaxEditedSamples) break;
    const uint64_t length = rescale(e.duration, t.frequency, d->movie_timescale);
    if (e.media_time == -1) {
      push(kMovSilentChunk, length);
      continue;
    }
    const uint64_t from = static_cast<uint64_t>(e.media_time);
    const uint64_t to = std::min(add_sat(from, length), media_samples);
    if (from >= to) continue;
    size_t k = static_cast<size_t>(std::upper_bound(starts.begin(), starts.end(), from) - starts.begin()) - 1;
    for (; k < starts.size() && starts[k] < to; ++k) {
      const uint64_t s = std::max(from, starts[k]);
      const uint64_t end = std::min<uint64_t>(to, starts[k] + t.chunks[k].nb_samples);
      if (s < end) push(t.chunks[k].offset + (s - starts[k]) * t.bytes_per_frame, end - s);
    }
  }
  if (out.size() > kMaxEditedChunks || total > kMaxEditedSamples) {
    engine_printf("Warning : Edit list of audio track too long : edit list ignored\n");
    return;
  }
  if (out.empty()) {
    engine_printf("Warning : No audio sample in the edit list : edit list ignored\n");
    return;
  }

  auto* chunks = static_cast<MovAudioChunk*>(malloc(sizeof(MovAudioChunk) * out.size()));
  if (!chunks) throw std::bad_alloc();
  std::copy(out.begin(), out.end(), chunks);
  free(t.chunks);
  t.chunks = chunks;
  t.nb_chunks = static_cast<uint32_t>(out.size());
  t.nb_samples = total;
  t.first_chunk_nb_samples = out[0].nb_samples;
  t.nb_first_equal_chunks = 1;
  while (t.nb_first_equal_chunks < t.nb_chunks && out[t.nb_first_equal_chunks].nb_samples == t.first_chunk_nb_samples)
    ++t.nb_first_equal_chunks;
}
