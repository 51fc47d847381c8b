// Chunk tables and the video seek table (file offset and length of every frame).
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <new>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

// Bytes 4 to 7 hold the entry count and the offsets start at byte 8, so three 8-byte entries need
// a `loc.len` of at least 32. The size is computed in 64 bits, where even the largest count cannot
// wrap, and tested before `resize`, so a damaged count allocates no more than the atom can
// justify. On return `out` holds at least one offset.
void mov_parse_chunk_offsets(std::vector<uint64_t>& out, MovAtomLoc loc, const uint8_t* moov, uint32_t entry_size) {
  const uint8_t* p = moov + loc.offset;
  if (loc.len < 8) throw std::runtime_error("Stco atom size invalid");
  const uint32_t count = mov_rb32(p + 4);
  if (count == 0) throw std::runtime_error("Stco atom entries 0");
  if (entry_size != 4 && entry_size != 8) throw std::runtime_error("Chunk Offset table, size offset invalid");
  if (loc.len < uint64_t{entry_size} * count + 8) throw std::runtime_error("Stco atom invalid size entries");
  try {
    out.resize(count);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Memory error offset table");
  }
  for (uint32_t i = 0; i < count; ++i) {
    out[i] = entry_size == 4 ? mov_rb32(p + 8 + 4 * uint64_t{i}) : mov_rb64(p + 8 + 8 * uint64_t{i});
  }
}

// Each 12-byte entry gives a first chunk, counted from 1, and the samples per chunk from there up
// to the next entry's first chunk; the last entry runs to `nb_chunks`. With 5 chunks, entries (1,
// 10) and (4, 6) give 10, 10, 10, 6, 6. The third field of an entry is not read.
void mov_parse_sample_to_chunk(std::vector<uint32_t>& out, MovAtomLoc loc, const uint8_t* moov, size_t nb_chunks) {
  const uint8_t* p = moov + loc.offset;
  if (loc.len < 8) throw std::runtime_error("Stsc atom size innvalid");
  const uint32_t entries = mov_rb32(p + 4);
  if (entries == 0) throw std::runtime_error("Stsc atom entries 0");
  if (loc.len < uint64_t{entries} * 12 + 8) throw std::runtime_error("Stsc atom invalid size entries");
  try {
    out.assign(nb_chunks, 0);
  } catch (const std::bad_alloc&) {
    throw std::runtime_error("Not enough memory for stsc table");
  }
  uint64_t filled = 0;
  for (uint32_t j = 0; j < entries; ++j) {
    const uint8_t* e = p + 8 + 12 * uint64_t{j};
    const uint64_t first = mov_rb32(e);
    const uint32_t per_chunk = mov_rb32(e + 4);
    if (first == 0) throw std::runtime_error("Invalid First chunk index (zero)");
    uint64_t last = nb_chunks;
    if (j + 1 < entries) {
      const uint64_t next_first = mov_rb32(e + 12);
      if (next_first == 0) throw std::runtime_error("Invalid Next First chunk index (zero)");
      last = next_first - 1;
    }
    // An entry that covers no chunk is passed over, such as one with the same first chunk as the
    // next, or a last entry that starts past the table. It must come before the bounds test and
    // the subtraction below, which rely on `first - 1 < last`.
    if (first - 1 >= last) continue;
    if (last > nb_chunks) throw std::runtime_error("Outside array index");
    for (uint64_t c = first - 1; c < last; ++c) out[c] = per_chunk;
    filled += last - (first - 1);
  }
  // A first entry that starts at chunk 2 of 5 fills only 4 and ends here, instead of leaving a
  // chunk with a count of 0.
  if (filled != nb_chunks) throw std::runtime_error("Stsc error");
}

// `duration_f` must be set before the call. The old table is freed and its pointer cleared first,
// so an exception leaves a null pointer and not a dangling one. The samples found then take one of
// three ways: the edit list builds the table, they are copied as they are, or they are converted
// to a constant rate.
void mov_build_video_seek_table(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov, double timescale) {
  free(d->video_seek_table);
  d->video_seek_table = nullptr;
  if (d->duration_f == 0) throw std::runtime_error("Invalid video duration");

  std::vector<uint64_t> chunk_offsets;
  mov_parse_chunk_offsets(chunk_offsets, atoms.stco, moov, atoms.chunk_offset_entry_size);

  const uint8_t* stsz = moov + atoms.stsz.offset;
  if (atoms.stsz.len < 12) throw std::runtime_error("Stsz atom taille invalid");
  const uint32_t constant_size = mov_rb32(stsz + 4);
  const uint32_t stsz_count = mov_rb32(stsz + 8);
  if (stsz_count == 0) throw std::runtime_error("Stsz atom entries 0");
  // The list of sizes, from byte 12, is only used when the constant size is 0, so only then must
  // the atom be long enough for it.
  if (constant_size == 0 && atoms.stsz.len < uint64_t{stsz_count} * 4 + 12) {
    throw std::runtime_error("Stsz atom invalid size entries");
  }

  std::vector<uint32_t> per_chunk;
  mov_parse_sample_to_chunk(per_chunk, atoms.stsc, moov, chunk_offsets.size());

  const bool convert = d->is_vfps && !(d->demuxing_flags & MOV_DEMUXING_KEEP_VFR);
  uint64_t n = stsz_count;
  if (n > d->duration_f) {
    engine_printf("WARNING : Too much STSZ entry\n");
    n = d->duration_f;
  }
  // Without conversion the table has one entry per sample, so `duration_f` comes down to the
  // sample count. With conversion it counts output frames, which may outnumber the samples because
  // frames can repeat.
  if (!convert && n < d->duration_f) {
    d->duration_f = static_cast<uint32_t>(n);
    engine_printf("WARNING : Not enough STSZ entry\n");
  }

  // The entries grow with the samples actually found in the file, so a damaged count
  // costs no memory of its own.
  std::vector<OffsetLen> samples;
  samples.reserve(std::min<uint64_t>(n, 1 << 16));
  const uint64_t filesize = d->filesize;
  bool stopped = false;
  // Samples of a chunk lie end to end: a chunk at 1000 with sizes 50 and 70 gives offsets 1000 and
  // 1050, and the next chunk starts again from its own offset. `i` numbers samples over the whole
  // track, and capping `count` at `left` keeps it below `n`, hence inside the size list.
  for (size_t k = 0; k < chunk_offsets.size() && samples.size() < n && !stopped; ++k) {
    const uint64_t left = n - samples.size();
    const uint64_t count = std::min<uint64_t>(per_chunk[k], left);
    uint64_t offset = chunk_offsets[k];
    for (uint64_t j = 0; j < count; ++j) {
      const uint64_t i = samples.size();
      const uint32_t size = constant_size ? constant_size : mov_rb32(stsz + 12 + 4 * i);
      if (!constant_size && size == 0) throw std::runtime_error("Stsz sample zero for frame");
      // `offset` is compared first so that `filesize - offset` cannot wrap, and `offset + size` is
      // never formed. In a file of 1000 bytes, a sample of 20 at 990 fails because only 10 are
      // left.
      if (offset > filesize || size > filesize - offset) {
        if (i == 0) throw std::runtime_error("Invalid offset size");
        if (constant_size) {
          engine_printf("ERROR : Invalid offset size for sample : %" PRIu64 "\n", i);
        } else {
          engine_printf("ERROR : Invalid offset size for sample : %" PRIu64 " (Offset : %" PRIu64
                 " ; Size : %u ; Filesize : %" PRIu64 ")\n",
                 i, offset, size, filesize);
        }
        d->video_seek_table_result_flags |= MOV_SEEK_TABLE_TRUNCATED_FILE;
        stopped = true;  // the i frames before this one are complete and kept
        break;
      }
      samples.push_back({offset, size});
      offset += size;
    }
  }
  const uint64_t m = std::min<uint64_t>(n, samples.size());
  // `n` is at least 1 here, so this is reached when every chunk holds 0 samples.
  if (m == 0) throw std::runtime_error("Can't find valid video sample");
  if (stopped || samples.size() < n) {
    engine_printf("ERROR : Can't build entire video seek table\n");
    d->video_seek_table_result_flags |= MOV_SEEK_TABLE_INCOMPLETE;
    if (!convert) d->duration_f = static_cast<uint32_t>(m);
  }
  samples.resize(m);
  // A true answer means the table and `duration_f` are already final; going on would overwrite the
  // pointer and lose that table.
  if (mov_apply_video_edits(d, atoms, moov, samples, static_cast<uint32_t>(timescale))) return;

  if (!convert) {
    d->video_seek_table = static_cast<OffsetLen*>(malloc(sizeof(OffsetLen) * m));
    if (!d->video_seek_table) throw std::bad_alloc();
    std::copy(samples.begin(), samples.end(), d->video_seek_table);
    return;
  }

  // Presentation time of each sample for the conversion; times past the samples found
  // are never looked at, so only those are kept, but T counts them all.
  const uint8_t* stts = moov + atoms.stts.offset;
  uint32_t nb_entries = mov_rb32(stts + 4);
  if (uint64_t{nb_entries} * 8 + 8 > atoms.stts.len) nb_entries = (atoms.stts.len - 8) / 8;
  std::vector<double> times;
  times.reserve(m);
  uint64_t nb_times = 0;
  double t = 0.0;
  for (uint32_t k = 0; k < nb_entries; ++k) {
    const uint32_t count = mov_rb32(stts + 8 + 8 * uint64_t{k});
    const uint32_t dur = mov_rb32(stts + 12 + 8 * uint64_t{k});
    // A skipped entry adds neither time nor samples to the count, so the times of the next entry
    // follow directly on those before it.
    if (count == 0 || dur == 0) {
      if (count != 0) {
        engine_printf("STTS Entry invalid : Invalid duration 0\n");
      } else if (dur != 0) {
        engine_printf("STTS Entry invalid : Invalid sample count 0\n");
      } else {
        engine_printf("STTS Entry invalid : Invalid sample count and duration 0\n");
      }
      d->video_seek_table_result_flags |= MOV_SEEK_TABLE_INVALID_DURATION;
      continue;
    }
    nb_times += count;
    for (uint32_t s = 0; s < count && times.size() < m; ++s) {
      // The time is stored before it advances, so `t` ends as the end of the last sample. With a
      // timescale of 600, two samples of 20 start at 0 and 0.033 s and leave `t` at 0.067 s.
      times.push_back(t);
      t += double(dur) / timescale;
    }
  }
  // Frames past the time of the samples found would all repeat the last one: a damaged
  // count or a cut file must not make the table longer than those samples last.
  const uint32_t span = std::max<uint32_t>(1, mov_clamp_u32(std::round(t * d->video_fps_f)));
  // The table is only ever shortened, and only when each sample found has a time. For 90 samples
  // of 20 at timescale 600, `t` is 3 s, so at 30 frames per second a `duration_f` of 300 becomes
  // 90.
  if (times.size() == m && span < d->duration_f) d->duration_f = span;
  mov_convert_vfr_to_cfr(d, samples, times, nb_times);
}
