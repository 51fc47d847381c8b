// Sound tracks: sample format from the sound description (versions 0, 1 and 2 with their
// "wave"/"enda" and "chan" extensions), media header, and the chunk table for PCM.
#include <algorithm>
#include <bit>
#include <cinttypes>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

namespace {

using ull = unsigned long long;

// Only these codecs can become demuxable in `read_description`. "lpcm" has no case in its switch
// for versions 0 and 1, so it is playable only through a version 2 description, which carries its
// own width and flags.
bool is_pcm_codec(uint32_t codec) {
  switch (codec) {
    case mov_fourcc("fl32"): case mov_fourcc("fl64"): case mov_fourcc("in24"): case mov_fourcc("in32"):
    case mov_fourcc("lpcm"): case mov_fourcc("raw "): case mov_fourcc("twos"): case mov_fourcc("sowt"):
      return true;
    default:
      return false;
  }
}

// The codecs whose byte order an "enda" atom may change.
bool has_endianness_atom(uint32_t codec) {
  return codec == mov_fourcc("fl32") || codec == mov_fourcc("fl64") || codec == mov_fourcc("in24") ||
         codec == mov_fourcc("in32");
}

// Changes the byte order that `read_description` chose from the codec, so it has to run after that
// choice. For codecs outside the four, such as "twos" and "sowt", the atom is ignored; a value
// other than 0 or 1 leaves the flags as they were.
void read_enda(MovAudioTrackData& t, const uint8_t* p, uint64_t len) {
  if (len < 2) {
    engine_printf("Warning Wave ENDA data len < 2 (%llu)\n", ull(len));
    return;
  }
  if (!has_endianness_atom(t.codec)) return;
  const uint16_t little = mov_rb16(p);
  if (little == 1) {
    t.pcm_flags &= ~MOV_PCM_FLAG_BIG_ENDIAN;
  } else if (little == 0) {
    t.pcm_flags |= MOV_PCM_FLAG_BIG_ENDIAN;
  } else {
    engine_printf("Warning : Invalid ENDA endianness value : %d\n", little);
  }
}

// The descriptor count is at byte 12 and the 20-byte descriptors, each starting with its label,
// begin at byte 16. Taking the larger of that count and `t.channels` demands a descriptor for each
// channel: stereo needs at least 56 bytes, else the labels stay as they were. That test also
// bounds the allocation by the atom's size.
void read_chan(MovAudioTrackData& t, const uint8_t* p, uint64_t len) {
  if (len < 16) {
    engine_printf("Warning invalid size CHAN STSD Audio : %llu\n", ull(len));
    return;
  }
  const uint64_t k = std::max<uint64_t>(mov_rb32(p + 12), t.channels);
  if (k == 0) {
    engine_printf("Warning Descriptors count CHAN No descriptors\n");
    return;
  }
  if (len < 20 * k + 16) return;
  auto* labels = static_cast<uint32_t*>(malloc(sizeof(uint32_t) * t.channels));
  if (!labels) throw std::bad_alloc();
  for (uint32_t i = 0; i < t.channels; ++i) labels[i] = 0xFFFFFFFF;
  for (uint64_t i = 0; i < k && i < t.channels; ++i) labels[i] = mov_rb32(p + 16 + 20 * i);
  // A later "chan" replaces an earlier one. The track owns the array, which has `t.channels`
  // entries and comes from `malloc`.
  free(t.channel_labels);
  t.channel_labels = labels;
}

// "enda" is looked for only inside "wave", and "chan" only at the top level. Both callbacks answer
// true so that the walk goes to the end. A damaged header stops it with a warning, and what was
// read before it is kept.
void read_extensions(MovAudioTrackData& t, const uint8_t* data, uint64_t len) {
  const int failed = mov_walk_atoms(data, 0, len, [&](const MovAtomHeader& h) {
    const uint8_t* p = data + h.data_offset;
    if (mov_type_is(h.type, "wave")) {
      mov_walk_atoms(p, 0, h.data_len, [&](const MovAtomHeader& w) {
        if (mov_type_is(w.type, "enda")) read_enda(t, p + w.data_offset, w.data_len);
        return true;
      });
    } else if (mov_type_is(h.type, "chan")) {
      read_chan(t, p, h.data_len);
    }
    return true;
  });
  if (failed) engine_printf("Fail to parse Stsd additionnal atoms\n");
}

// Reads only the first description, which starts at `stsd + 8`, so a field at byte n of the entry
// is at `stsd + 8 + n`. A description that makes no sense throws; one that is merely not playable
// sets `unsupported`, so its channels, rate and labels are still filled in and only `is_demuxable`
// stays false.
void read_description(MovAudioTrackData& t, const MovAtomLoc& loc, const uint8_t* moov) {
  const uint8_t* stsd = moov + loc.offset;
  if (loc.len < 12 || uint64_t{mov_rb32(stsd + 8)} + 8 > loc.len) throw std::runtime_error("Invalid Stsd audio trak");
  const uint32_t entry_size = mov_rb32(stsd + 8);
  // 36 bytes of entry reach up to `stsd + 44`, just past the last field read for version 0, the
  // rate's fraction at 42.
  if (entry_size < 36) throw std::runtime_error("Not enough data in Sample Description audio");
  t.codec = mov_rb32(stsd + 12);
  const uint16_t version = mov_rb16(stsd + 24);
  bool unsupported = false;
  uint32_t ext_at = 0;  // offset of the extension atoms inside the entry

  if (version == 0 || version == 1) {
    // A version 1 description adds four 32-bit fields: 52 bytes before they can be read.
    if (version == 1 && entry_size < 52) throw std::runtime_error("Not enough data in Sample Description audio");
    t.channels = mov_rb16(stsd + 32);
    if (t.channels == 0) throw std::runtime_error("Invalid channel (0)");
    const uint16_t sample_size = mov_rb16(stsd + 34);
    const uint16_t fraction = mov_rb16(stsd + 42);
    if (fraction != 0) engine_printf("Warning : Sample rate not integer : %d\n", fraction);
    // The rate is a 16.16 fixed-point number: the whole part is at 40 and the fraction at 42,
    // which is reported and dropped.
    t.frequency = mov_rb16(stsd + 40);
    if (t.frequency == 0) throw std::runtime_error("Invalid sample rate (0)");
    if (version == 1 && mov_rb32(stsd + 44) != 1) unsupported = true;
    // The width comes from the codec and not from the description's sample size, which serves only
    // in the 8-bit test below.
    switch (t.codec) {
      case mov_fourcc("fl32"): t.pcm_flags = 0x0B; t.bits_per_sample = 32; break;
      case mov_fourcc("fl64"): t.pcm_flags = 0x0B; t.bits_per_sample = 64; break;
      case mov_fourcc("in24"): t.pcm_flags = 0x0E; t.bits_per_sample = 24; break;
      case mov_fourcc("in32"): t.pcm_flags = 0x0E; t.bits_per_sample = 32; break;
      case mov_fourcc("raw "): t.pcm_flags = 0x08; t.bits_per_sample = 8; break;
      case mov_fourcc("sowt"): t.pcm_flags = 0x0C; t.bits_per_sample = 16; break;
      case mov_fourcc("twos"): t.pcm_flags = 0x0E; t.bits_per_sample = 16; break;
      default: unsupported = true;
    }
    // Signed 8-bit PCM is stored as "twos"/"sowt" with a sample size of 8: not 16-bit.
    if ((t.codec == mov_fourcc("twos") || t.codec == mov_fourcc("sowt")) && sample_size == 8) unsupported = true;
    ext_at = version == 0 ? 36 : 52;
  } else if (version == 2) {
    if (entry_size < 72) throw std::runtime_error("Not enough data in Sample Description audio (v2)");
    const double rate = std::bit_cast<double>(mov_rb64(stsd + 48));
    // Converting a double that does not fit in 32 bits is undefined in C++, so infinities, NaN and
    // too large rates are turned away before the cast. A rate such as 0.4 passes here but rounds
    // to 0, hence the second test after it.
    if (!std::isfinite(rate) || !(rate > 0.0) || std::round(rate) > 4294967295.0) {
      throw std::runtime_error("Invalid sample rate (<= 0)");
    }
    t.frequency = static_cast<uint32_t>(std::round(rate));
    if (t.frequency == 0) throw std::runtime_error("Invalid sample rate (<= 0)");
    t.channels = mov_rb32(stsd + 56);
    if (t.channels == 0) throw std::runtime_error("Invalid channel (0)");
    t.bits_per_sample = mov_rb32(stsd + 64);
    // `bytes_per_frame` uses whole bytes per sample: 20 bits would count as 2 bytes and shift
    // every read, while 24 gives 3.
    if (t.bits_per_sample % 8 != 0) {
      engine_printf("Warning unsupported quantif : %u\n", t.bits_per_sample);
      unsupported = true;
    }
    if (t.bits_per_sample == 0) unsupported = true;
    t.pcm_flags = mov_rb32(stsd + 68);
    if (t.pcm_flags == 0x80000000) throw std::runtime_error("Unset audio flags mode (v2)");
    // Reads find a sample at its index times `bytes_per_frame` inside the chunk, which holds only
    // with one frame per packet.
    const uint32_t frames_per_packet = mov_rb32(stsd + 76);
    if (frames_per_packet != 1) {
      engine_printf("Warning unsupported pcm frames per packet : %u\n", frames_per_packet);
      unsupported = true;
    }
    ext_at = 72;
  } else {
    throw std::runtime_error("Invalid Stsd audio version");
  }
  // Comes after the format fields because `read_chan` sizes its array by `channels` and
  // `read_enda` edits `pcm_flags`, which the code above would otherwise overwrite.
  if (entry_size > ext_at) read_extensions(t, stsd + 8 + ext_at, entry_size - ext_at);

  if (is_pcm_codec(t.codec)) {
    if (!unsupported) {
      // Stereo at 24 bits gives 2 * 3 = 6 bytes.
      t.bytes_per_frame = uint64_t{t.channels} * (t.bits_per_sample / 8);
      t.is_demuxable = true;
    } else {
      engine_printf("Unsupported PCM Audio\n");
      t.is_demuxable = false;
    }
  } else if (t.codec == mov_fourcc(".mp3") || t.codec == mov_fourcc("mp4a")) {
    t.is_demuxable = false;
  } else {
    engine_printf("Codec audio unsupported demuxing : %u;", t.codec);
    mov_print_fourcc(t.codec);
    engine_printf("\n");
    t.is_demuxable = false;
  }
}

// Expects `bytes_per_frame` and the media header's `nb_samples` to be set. Besides the chunks it
// records the leading run of chunks of equal length, which `mov_demuxer_read_audio_samples`
// resolves by division: lengths 100, 100, 100, 40 give a run of 3, and sample 250 is at position
// 50 of chunk 2.
void build_chunk_table(Mov_Demuxer* d, MovAudioTrackData& t, const MovTrakAtoms& atoms, const uint8_t* moov) {
  std::vector<uint64_t> offsets;
  mov_parse_chunk_offsets(offsets, atoms.stco, moov, atoms.chunk_offset_entry_size);
  std::vector<uint32_t> per_chunk;
  mov_parse_sample_to_chunk(per_chunk, atoms.stsc, moov, offsets.size());

  t.chunks = static_cast<MovAudioChunk*>(malloc(sizeof(MovAudioChunk) * offsets.size()));
  if (!t.chunks) throw std::bad_alloc();
  uint64_t total = 0;
  bool equal_run = true;
  for (size_t k = 0; k < offsets.size(); ++k) {
    const uint64_t offset = offsets[k];
    const uint32_t samples = per_chunk[k];
    // The chunk must end inside the file; checked without forming offset + size.
    const bool fits = offset <= d->filesize &&
                      (t.bytes_per_frame == 0 || samples <= (d->filesize - offset) / t.bytes_per_frame);
    if (!fits) {
      engine_printf("ERROR : Invalid Offset Size Audio chunk (Offset : %" PRIu64 " : Size : %" PRIu64
             " (filesize : %" PRIu64 ")\n",
             offset, uint64_t{samples} * t.bytes_per_frame, d->filesize);
      t.track_flags |= MOV_AUDIO_TRACK_TRUNCATED;
      // Keep the complete chunks before this one, with counts that agree.
      t.nb_samples = total;
      return;
    }
    t.chunks[k] = {offset, samples};
    // Grows with each chunk stored, so that the early return above leaves a count covering only
    // filled entries of the larger allocation.
    t.nb_chunks = uint32_t(k + 1);
    if (k == 0) {
      t.nb_first_equal_chunks = 1;
      t.first_chunk_nb_samples = samples;
    } else if (equal_run && samples == t.first_chunk_nb_samples) {
      ++t.nb_first_equal_chunks;
    } else {
      // The run never resumes: 100, 100, 40, 100 gives 2, because division works only for chunks
      // equal from the start.
      equal_run = false;
    }
    total += samples;
  }
  if (total != t.nb_samples) {
    engine_printf("Warning : Audio MDHD duration (%" PRIu64 ") not equal samples found : (%" PRIu64 ")\n", t.nb_samples,
           total);
    // Only a shortage changes the length: with 48000 in the header and 47000 found, reads must end
    // at 47000. When the chunks hold more, the header's length stands.
    if (total < t.nb_samples) t.nb_samples = total;
  }
}

}  // namespace

// Parses into a temporary track, so no track of the demuxer is touched. A description that throws
// answers 0 like an unplayable one, and labels that "chan" may have allocated are freed in both
// cases.
uint64_t mov_sound_bytes_per_frame(const MovAtomLoc& stsd, const uint8_t* moov) {
  MovAudioTrackData t{};
  try {
    read_description(t, stsd, moov);
  } catch (const std::runtime_error&) {
    t.is_demuxable = false;
  }
  free(t.channel_labels);
  return t.is_demuxable ? t.bytes_per_frame : 0;
}

// Adds a slot before parsing and keeps it when the parse fails, so a bad track still takes its
// index and the opening goes on. `realloc` may move the array, so references to earlier tracks do
// not survive this call.
void mov_read_sound_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov) {
  auto* grown =
      static_cast<MovAudioTrackData*>(realloc(d->audio_tracks, sizeof(MovAudioTrackData) * (d->nb_audio_tracks + 1)));
  // A failed `realloc` leaves the old block valid, and `d` still holds it with its count
  // unchanged.
  if (!grown) {
    engine_printf("ERROR : Fail to add Audio track\n");
    return;
  }
  d->audio_tracks = grown;
  MovAudioTrackData& t = d->audio_tracks[d->nb_audio_tracks];
  // The memory gained from `realloc` is not initialized; the slot's pointers must be null before
  // `read_chan` frees the old labels.
  t = MovAudioTrackData{};
  ++d->nb_audio_tracks;
  try {
    read_description(t, atoms.stsd, moov);
    const uint8_t* mdhd = moov + atoms.mdhd.offset;
    // Version 1 stores its dates and duration in 64 bits, which moves the timescale from byte 12
    // to 20 and the duration from 16 to 24, and takes the atom from 24 to 36 bytes.
    const bool v1 = atoms.mdhd.len >= 1 && mdhd[0] == 1;
    if (atoms.mdhd.len < 24 || (v1 && atoms.mdhd.len < 36)) {
      engine_printf("Audio Trak : MDHD invalid size ( < 24) : found : %u\n", atoms.mdhd.len);
      throw std::runtime_error("Invalid Mdhd audio trak");
    }
    const uint32_t timescale = mov_rb32(mdhd + (v1 ? 20 : 12));
    // The duration is counted in timescale units; only when these equal the sample rate can it be
    // taken as a number of samples below.
    if (timescale != t.frequency) {
      engine_printf("MDHD timescale (%u) != frequency (%u) (unsupported)\n", timescale, t.frequency);
      throw std::runtime_error("Audio trak timescale not equal to frequency");
    }
    t.nb_samples = v1 ? mov_rb64(mdhd + 24) : mov_rb32(mdhd + 16);
    if (t.is_demuxable && !(d->demuxing_flags & MOV_DEMUXING_HEADER_ONLY)) {
      build_chunk_table(d, t, atoms, moov);
      // Has to follow `build_chunk_table`, since it rewrites the table made there.
      mov_apply_sound_edits(d, t, atoms, moov);
    }
  } catch (const std::runtime_error& e) {
    t.track_flags = MOV_AUDIO_TRACK_FAILED;
    engine_printf("ERROR : Failed to parse audio trak : %s\n", e.what());
  } catch (...) {
    engine_printf("ERROR : Audio track\n");
  }
}
