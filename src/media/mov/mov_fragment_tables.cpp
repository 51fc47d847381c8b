// The sample tables of a fragmented track: its own samples (the "moov" tables) then those
// of its fragments, written as "mdhd", "stts", "stsz", "stsc" and "co64" bodies after a copy
// of "moov", so the track readers build the seek and chunk tables as for any movie.
#include <cinttypes>
#include <stdexcept>

#include "media/console/engine_console.h"
#include "media/mov/mov_fragments.h"

namespace {

struct Sample {
  uint64_t offset;
  uint32_t size;
  uint32_t duration;
};

struct SoundChunk {
  uint64_t offset;
  uint32_t nb_samples;
};

// Entries of a table atom at `loc` that its length holds: `count_at` gives the count, then
// entries of `entry_size` bytes from `entries_at`.
uint64_t table_entries(const MovAtomLoc& loc, const uint8_t* moov, uint32_t count_at, uint32_t entries_at,
                       uint32_t entry_size) {
  if (loc.len < entries_at) return 0;
  return std::min<uint64_t>(mov_rb32(moov + loc.offset + count_at), (loc.len - entries_at) / entry_size);
}

std::vector<uint64_t> own_chunk_offsets(const MovTrakAtoms& a, const uint8_t* moov) {
  const uint32_t entry_size = a.chunk_offset_entry_size == 8 ? 8 : 4;
  const uint64_t count = table_entries(a.stco, moov, 4, 8, entry_size);
  std::vector<uint64_t> out(count);
  const uint8_t* p = moov + a.stco.offset + 8;
  for (uint64_t i = 0; i < count; ++i) out[i] = entry_size == 4 ? mov_rb32(p + 4 * i) : mov_rb64(p + 8 * i);
  return out;
}

// The samples of a video track's own tables (none when they are empty).
std::vector<Sample> own_video_samples(const MovTrakAtoms& a, const uint8_t* moov) {
  std::vector<Sample> out;
  if (a.stsz.len < 12) return out;
  const uint8_t* stsz = moov + a.stsz.offset;
  const uint32_t constant_size = mov_rb32(stsz + 4);
  uint64_t n = constant_size ? mov_rb32(stsz + 8) : table_entries(a.stsz, moov, 8, 12, 4);
  n = std::min(n, kMovMaxFragmentSamples);

  std::vector<uint32_t> durations;
  const uint64_t nb_stts = table_entries(a.stts, moov, 4, 8, 8);
  for (uint64_t k = 0; k < nb_stts && durations.size() < n; ++k) {
    const uint8_t* e = moov + a.stts.offset + 8 + 8 * k;
    const uint64_t count = std::min<uint64_t>(mov_rb32(e), n - durations.size());
    durations.insert(durations.end(), count, mov_rb32(e + 4));
  }
  n = std::min<uint64_t>(n, durations.size());

  const std::vector<uint64_t> chunks = own_chunk_offsets(a, moov);
  if (n == 0 || chunks.empty()) return out;
  std::vector<uint32_t> per_chunk;
  mov_parse_sample_to_chunk(per_chunk, a.stsc, moov, chunks.size());
  for (size_t k = 0; k < chunks.size() && out.size() < n; ++k) {
    uint64_t offset = chunks[k];
    for (uint32_t j = 0; j < per_chunk[k] && out.size() < n; ++j) {
      const size_t i = out.size();
      const uint32_t size = constant_size ? constant_size : mov_rb32(stsz + 12 + 4 * uint64_t{i});
      out.push_back({offset, size, durations[i]});
      if (size > UINT64_MAX - offset) return out;
      offset += size;
    }
  }
  return out;
}

std::vector<SoundChunk> own_sound_chunks(const MovTrakAtoms& a, const uint8_t* moov) {
  std::vector<SoundChunk> out;
  const std::vector<uint64_t> chunks = own_chunk_offsets(a, moov);
  if (chunks.empty()) return out;
  std::vector<uint32_t> per_chunk;
  mov_parse_sample_to_chunk(per_chunk, a.stsc, moov, chunks.size());
  for (size_t k = 0; k < chunks.size(); ++k) out.push_back({chunks[k], per_chunk[k]});
  return out;
}

// Big-endian table bodies appended to the merged buffer.
class TableWriter {
 public:
  explicit TableWriter(std::vector<uint8_t>& buf) : buf_(buf), start_(buf.size()) {}
  void u16(uint16_t v) { bytes(v, 2); }
  void u32(uint32_t v) { bytes(v, 4); }
  void u64(uint64_t v) { bytes(v, 8); }
  // Where the body written since construction lies in the buffer.
  MovAtomLoc loc() const {
    const uint64_t len = buf_.size() - start_;
    if (len > UINT32_MAX) throw std::runtime_error("Fragment sample table too large");
    return {start_, static_cast<uint32_t>(len)};
  }

 private:
  void bytes(uint64_t v, int n) {
    for (int i = n - 1; i >= 0; --i) buf_.push_back(static_cast<uint8_t>(v >> (8 * i)));
  }
  std::vector<uint8_t>& buf_;
  uint64_t start_;
};

// A version 1 media header of `timescale` and `duration`.
MovAtomLoc write_mdhd(std::vector<uint8_t>& buf, uint32_t timescale, uint64_t duration) {
  TableWriter w(buf);
  w.u32(0x01000000);
  w.u64(0);  // creation time
  w.u64(0);  // modification time
  w.u32(timescale);
  w.u64(duration);
  w.u16(0x7FFF);  // language
  w.u16(0);
  return w.loc();
}

// "stsc" entries for `counts` samples per chunk, one entry per run of equal counts.
MovAtomLoc write_stsc(std::vector<uint8_t>& buf, const std::vector<uint32_t>& counts) {
  uint32_t nb_entries = 0;
  for (size_t k = 0; k < counts.size(); ++k) nb_entries += k == 0 || counts[k] != counts[k - 1];
  TableWriter w(buf);
  w.u32(0);
  w.u32(nb_entries);
  for (size_t k = 0; k < counts.size(); ++k) {
    if (k != 0 && counts[k] == counts[k - 1]) continue;
    w.u32(static_cast<uint32_t>(k + 1));
    w.u32(counts[k]);
    w.u32(1);
  }
  return w.loc();
}

MovAtomLoc write_co64(std::vector<uint8_t>& buf, const std::vector<uint64_t>& offsets) {
  TableWriter w(buf);
  w.u32(0);
  w.u32(static_cast<uint32_t>(offsets.size()));
  for (uint64_t o : offsets) w.u64(o);
  return w.loc();
}

// The track's own samples then its fragments', with the gaps the fragments' decode times
// leave added to the sample before each gap (so the frame rate conversion repeats it).
std::vector<Sample> video_samples(const MovTrakAtoms& a, const uint8_t* moov, const MovFragmentTrack& f) {
  std::vector<Sample> samples = own_video_samples(a, moov);
  uint64_t time = 0;
  for (const Sample& s : samples) time += s.duration;
  size_t next_time = 0;
  for (size_t r = 0; r < f.runs.size() && samples.size() < kMovMaxFragmentSamples; ++r) {
    for (; next_time < f.times.size() && f.times[next_time].run <= r; ++next_time) {
      const uint64_t decode_time = f.times[next_time].decode_time;
      if (f.times[next_time].run != r || decode_time == time || samples.empty()) continue;
      if (decode_time > time && decode_time - time <= UINT32_MAX - samples.back().duration) {
        samples.back().duration += static_cast<uint32_t>(decode_time - time);
        time = decode_time;
      } else {
        engine_printf("Warning : fragment decode time %" PRIu64 " where samples end at %" PRIu64 "\n", decode_time,
                      time);
      }
    }
    const MovFragmentRun& run = f.runs[r];
    for (uint32_t i = 0; i < run.count && samples.size() < kMovMaxFragmentSamples; ++i) {
      samples.push_back({run.offset + uint64_t{run.size} * i, run.size, run.duration});
      time += run.duration;
    }
  }
  return samples;
}

void write_video_tables(std::vector<uint8_t>& buf, MovTrakAtoms& a, const std::vector<Sample>& samples,
                        uint32_t timescale) {
  uint64_t duration = 0;
  uint32_t nb_stts = 0;
  bool constant_size = true;
  for (size_t i = 0; i < samples.size(); ++i) {
    duration += samples[i].duration;
    nb_stts += i == 0 || samples[i].duration != samples[i - 1].duration;
    constant_size = constant_size && samples[i].size == samples[0].size;
  }
  a.mdhd = write_mdhd(buf, timescale, duration);
  {
    TableWriter w(buf);
    w.u32(0);
    w.u32(nb_stts);
    for (size_t i = 0; i < samples.size();) {
      size_t j = i;
      while (j < samples.size() && samples[j].duration == samples[i].duration) ++j;
      w.u32(static_cast<uint32_t>(j - i));
      w.u32(samples[i].duration);
      i = j;
    }
    a.stts = w.loc();
  }
  {
    TableWriter w(buf);
    w.u32(0);
    w.u32(constant_size ? samples[0].size : 0);
    w.u32(static_cast<uint32_t>(samples.size()));
    if (!constant_size) {
      for (const Sample& s : samples) w.u32(s.size);
    }
    a.stsz = w.loc();
  }
  // One sample per chunk.
  a.stsc = write_stsc(buf, std::vector<uint32_t>(samples.size() ? 1 : 0, 1));
  std::vector<uint64_t> offsets(samples.size());
  for (size_t i = 0; i < samples.size(); ++i) offsets[i] = samples[i].offset;
  a.stco = write_co64(buf, offsets);
  a.chunk_offset_entry_size = 8;
}

// The track's own chunks then one chunk per fragment run (split where a chunk would hold
// more than 2^32 - 1 sound samples). A sound sample of the fragments is a run of `duration`
// sound samples in the track's timescale, which is the sample rate. A duration of 0 (as
// ffmpeg writes for a fragment of one sample whose duration it did not know) tells nothing:
// for PCM, the sample's bytes give its count.
std::vector<SoundChunk> sound_chunks(const MovTrakAtoms& a, const uint8_t* moov, const MovFragmentTrack& f) {
  std::vector<SoundChunk> chunks = own_sound_chunks(a, moov);
  bool warned = false;
  uint64_t frame_bytes = 0;
  bool frame_bytes_read = false;
  for (const MovFragmentRun& fragment_run : f.runs) {
    MovFragmentRun run = fragment_run;
    if (run.duration == 0) {
      if (!frame_bytes_read) frame_bytes = mov_sound_bytes_per_frame(a.stsd, moov);
      frame_bytes_read = true;
      if (frame_bytes != 0 && run.size % frame_bytes == 0) run.duration = static_cast<uint32_t>(run.size / frame_bytes);
    }
    if (run.duration == 0) {
      if (!warned) engine_printf("Warning : fragment sound samples of duration 0 ignored\n");
      warned = true;
      continue;
    }
    const uint32_t per_chunk = UINT32_MAX / run.duration;
    for (uint32_t done = 0; done < run.count;) {
      const uint32_t take = std::min(per_chunk, run.count - done);
      chunks.push_back({run.offset + uint64_t{run.size} * done, take * run.duration});
      done += take;
    }
  }
  return chunks;
}

void write_sound_tables(std::vector<uint8_t>& buf, MovTrakAtoms& a, const std::vector<SoundChunk>& chunks,
                        uint32_t timescale) {
  uint64_t total = 0;
  for (const SoundChunk& c : chunks) total += c.nb_samples;
  const uint32_t total32 = static_cast<uint32_t>(std::min<uint64_t>(total, UINT32_MAX));
  a.mdhd = write_mdhd(buf, timescale, total);
  {
    TableWriter w(buf);
    w.u32(0);
    w.u32(1);
    w.u32(total32);
    w.u32(1);
    a.stts = w.loc();
  }
  {
    TableWriter w(buf);
    w.u32(0);
    w.u32(1);
    w.u32(total32);
    a.stsz = w.loc();
  }
  std::vector<uint32_t> counts(chunks.size());
  std::vector<uint64_t> offsets(chunks.size());
  for (size_t k = 0; k < chunks.size(); ++k) {
    counts[k] = chunks[k].nb_samples;
    offsets[k] = chunks[k].offset;
  }
  a.stsc = write_stsc(buf, counts);
  a.stco = write_co64(buf, offsets);
  a.chunk_offset_entry_size = 8;
}

// The track ID of a track header; 0 (never a valid ID) when it is too short.
uint32_t track_id(const MovAtomLoc& tkhd, const uint8_t* moov) {
  if (tkhd.len < 4) return 0;
  const uint8_t* p = moov + tkhd.offset;
  const uint32_t at = p[0] == 1 ? 20 : 12;
  return tkhd.len >= at + 4 ? mov_rb32(p + at) : 0;
}

}  // namespace

const uint8_t* mov_add_fragment_samples(const MovFragments& fragments, MovTrakAtoms& atoms, const uint8_t* moov,
                                        uint64_t moov_len, std::vector<uint8_t>& merged) {
  const bool video = mov_type_is(atoms.handler_type, "vide");
  if (!fragments.is_fragmented || !(video || mov_type_is(atoms.handler_type, "soun"))) return moov;
  const uint32_t id = track_id(atoms.tkhd, moov);
  const MovFragmentTrack* track = nullptr;
  for (const MovFragmentTrack& t : fragments.tracks) {
    if (id != 0 && t.track_id == id && !t.runs.empty()) track = &t;
  }
  // The media header gives the timescale; without a valid one the track reader reports it.
  const bool mdhd_v1 = atoms.mdhd.len >= 1 && moov[atoms.mdhd.offset] == 1;
  if (!track || atoms.mdhd.len < (mdhd_v1 ? 36u : 24u)) return moov;
  const uint32_t timescale = mov_rb32(moov + atoms.mdhd.offset + (mdhd_v1 ? 20 : 12));

  MovTrakAtoms merged_atoms = atoms;
  try {
    merged.assign(moov, moov + moov_len);
    if (video) {
      const std::vector<Sample> samples = video_samples(atoms, moov, *track);
      if (samples.empty()) return moov;
      write_video_tables(merged, merged_atoms, samples, timescale);
    } else {
      write_sound_tables(merged, merged_atoms, sound_chunks(atoms, moov, *track), timescale);
    }
  } catch (const std::runtime_error& e) {
    engine_printf("Warning : fragments of track %u ignored : %s\n", id, e.what());
    merged.clear();
    return moov;
  }
  atoms = merged_atoms;
  return merged.data();
}
