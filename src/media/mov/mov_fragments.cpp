// Fragmented movies: the "trex" defaults of "mvex", then every "moof" after "moov" with its
// track fragments ("tfhd", "tfdt", "trun"), read into runs of samples per track.
#include "media/mov/mov_fragments.h"

#include <algorithm>
#include <cinttypes>
#include <optional>
#include <stdexcept>

#include "media/console/engine_console.h"
#include "media/io/file_io.h"

namespace {

using ull = unsigned long long;

// "tfhd" flags.
constexpr uint32_t kTfhdBaseDataOffset = 0x1;
constexpr uint32_t kTfhdSampleDescription = 0x2;
constexpr uint32_t kTfhdDefaultDuration = 0x8;
constexpr uint32_t kTfhdDefaultSize = 0x10;
constexpr uint32_t kTfhdDefaultFlags = 0x20;
constexpr uint32_t kTfhdDurationIsEmpty = 0x10000;
constexpr uint32_t kTfhdDefaultBaseIsMoof = 0x20000;
// "trun" flags.
constexpr uint32_t kTrunDataOffset = 0x1;
constexpr uint32_t kTrunFirstSampleFlags = 0x4;
constexpr uint32_t kTrunDuration = 0x100;
constexpr uint32_t kTrunSize = 0x200;
constexpr uint32_t kTrunFlags = 0x400;
constexpr uint32_t kTrunCompositionOffset = 0x800;

// Bytes read at each root atom: its header and, for a small "moof", all of it.
constexpr uint64_t kHeadBytes = 512;

// Most tracks whose fragments are read (and whose "trex" defaults are kept).
constexpr size_t kMaxTracks = 256;

struct TrackDefaults {
  uint32_t track_id;
  uint32_t duration;
  uint32_t size;
};

// Reads big-endian fields from a bounded atom body; a field past its end marks it damaged.
struct FieldReader {
  const uint8_t* p;
  uint64_t len;
  uint64_t pos = 0;
  bool damaged = false;

  uint32_t u32() {
    if (pos > len || len - pos < 4) {
      damaged = true;
      pos = len;
      return 0;
    }
    pos += 4;
    return mov_rb32(p + pos - 4);
  }
  uint64_t u64() {
    const uint64_t hi = u32();
    return hi << 32 | u32();
  }
};

// One "traf" as its "tfhd" gives it.
struct TrackFragmentHeader {
  uint32_t flags;
  uint32_t track_id;
  uint64_t base_data_offset;
  uint32_t duration;
  uint32_t size;
};

class FragmentReader {
 public:
  FragmentReader(Mov_Demuxer* d, MovFragments& out) : d_(d), out_(out) {}

  void read_mvex(const uint8_t* data, uint64_t len) {
    const int failed = mov_walk_atoms(data, 0, len, [&](const MovAtomHeader& h) {
      FieldReader r{data + h.data_offset, h.data_len};
      if (mov_type_is(h.type, "trex")) {
        r.u32();  // version and flags
        TrackDefaults t{};
        t.track_id = r.u32();
        r.u32();  // sample description index
        t.duration = r.u32();
        t.size = r.u32();
        if (r.damaged) {
          engine_printf("Warning : Invalid trex size : %" PRIu64 "\n", h.data_len);
        } else if (defaults_.size() < kMaxTracks) {
          defaults_.push_back(t);
        }
      } else if (mov_type_is(h.type, "mehd")) {
        const uint32_t version = r.u32() >> 24;
        const uint64_t duration = version == 1 ? r.u64() : r.u32();
        if (!r.damaged) engine_printf("Fragmented movie, duration %" PRIu64 " (movie timescale)\n", duration);
      }
      return true;
    });
    if (failed) engine_printf("Warning : Fail to parse mvex childs\n");
  }

  // Every "moof" from `pos` to the end of the file; other root atoms are skipped. Each header
  // is read with the start of what follows it and parsed in memory: one read per atom.
  void read_root_atoms(uint64_t pos) {
    const uint64_t filesize = d_->filesize;
    while (pos <= filesize && filesize - pos >= 8) {
      const uint64_t remaining = filesize - pos;
      uint8_t head[kHeadBytes];
      const uint64_t head_len = std::min<uint64_t>(remaining, kHeadBytes);
      file_read_at(d_->pfile, head, pos, head_len);
      MovAtomHeader h;
      if (mov_atom_parse_header(&h, head, 0, remaining)) {
        engine_printf("Warning : movie fragments end at a damaged atom (offset %" PRIu64 ")\n", pos);
        // An atom that claims more than the file holds: the file was cut there.
        const uint64_t size32 = mov_rb32(head);
        const bool cut = size32 > remaining || (size32 == 1 && (remaining < 16 || mov_rb64(head + 8) > remaining));
        if (cut) out_.seek_table_result_flags |= MOV_SEEK_TABLE_TRUNCATED_FILE | MOV_SEEK_TABLE_INCOMPLETE;
        return;
      }
      // The walk goes by these headers: a later read checks the file against them.
      d_->file_watch.keep(pos, head, h.data_offset);
      if (mov_type_is(h.type, "moof")) read_moof(pos, h, head, head_len);
      pos += h.data_offset + h.data_len;
    }
  }

 private:
  // `h` is the header of the "moof" at `moof_start` parsed from `head`, its first
  // `head_len` bytes; its data offset is relative to `moof_start`.
  void read_moof(uint64_t moof_start, const MovAtomHeader& h, const uint8_t* head, uint64_t head_len) {
    if (h.data_len > kMovMaxMoofBytes) {
      engine_printf("Warning : movie fragment too large, ignored (offset %" PRIu64 " ; size %" PRIu64 ")\n",
                    moof_start, h.size);
      return;
    }
    std::vector<uint8_t> moof(h.data_len);
    const uint64_t in_head = std::min(h.data_len, head_len - std::min(head_len, h.data_offset));
    std::copy(head + h.data_offset, head + h.data_offset + in_head, moof.begin());
    if (in_head < h.data_len) {
      file_read_at(d_->pfile, moof.data() + in_head, moof_start + h.data_offset + in_head, h.data_len - in_head);
    }
    d_->file_watch.keep(moof_start + h.data_offset, moof.data(), moof.size());
    ++out_.nb_fragments;
    // The first track fragment's data is based at the "moof", a later one's where the data
    // of the one before ended; unknown after a damaged one.
    std::optional<uint64_t> previous_end = moof_start;
    const int failed = mov_walk_atoms(moof.data(), 0, moof.size(), [&](const MovAtomHeader& child) {
      if (mov_type_is(child.type, "traf")) {
        previous_end = read_traf(moof.data() + child.data_offset, child.data_len, moof_start, previous_end);
      } else if (mov_type_is(child.type, "mfhd")) {
        // Fragments are read in file order; one out of sequence is told, not reordered.
        FieldReader r{moof.data() + child.data_offset, child.data_len};
        r.u32();
        const uint32_t sequence = r.u32();
        if (!r.damaged && sequence <= last_sequence_ && out_.nb_fragments > 1) {
          engine_printf("Warning : movie fragment %u after fragment %u\n", sequence, last_sequence_);
        }
        last_sequence_ = sequence;
      }
      return true;
    });
    if (failed) engine_printf("Warning : Fail to parse moof childs (offset %" PRIu64 ")\n", moof_start);
  }

  // Reads one "traf" of the "moof" at `moof_start`, whose data (unless it says otherwise) is
  // based at `previous_end`. Answers where its data ends; nothing when it is damaged.
  std::optional<uint64_t> read_traf(const uint8_t* data, uint64_t len, uint64_t moof_start,
                                    std::optional<uint64_t> previous_end) {
    struct Located {
      const uint8_t* p;
      uint64_t len;
    };
    const uint8_t* tfhd = nullptr;
    uint64_t tfhd_len = 0;
    const uint8_t* tfdt = nullptr;
    uint64_t tfdt_len = 0;
    std::vector<Located> truns;
    const int failed = mov_walk_atoms(data, 0, len, [&](const MovAtomHeader& h) {
      const uint8_t* p = data + h.data_offset;
      if (mov_type_is(h.type, "tfhd")) {
        tfhd = p;
        tfhd_len = h.data_len;
      } else if (mov_type_is(h.type, "tfdt")) {
        tfdt = p;
        tfdt_len = h.data_len;
      } else if (mov_type_is(h.type, "trun")) {
        truns.push_back({p, h.data_len});
      }
      return true;
    });
    if (failed || !tfhd) {
      engine_printf("Warning : track fragment without a valid tfhd ignored (moof offset %" PRIu64 ")\n", moof_start);
      return std::nullopt;
    }
    FieldReader r{tfhd, tfhd_len};
    TrackFragmentHeader th{};
    th.flags = r.u32() & 0xFFFFFF;
    th.track_id = r.u32();
    if (th.flags & kTfhdBaseDataOffset) th.base_data_offset = r.u64();
    if (th.flags & kTfhdSampleDescription) r.u32();
    const TrackDefaults* defaults = find_defaults(th.track_id);
    th.duration = th.flags & kTfhdDefaultDuration ? r.u32() : (defaults ? defaults->duration : 0);
    th.size = th.flags & kTfhdDefaultSize ? r.u32() : (defaults ? defaults->size : 0);
    if (th.flags & kTfhdDefaultFlags) r.u32();
    if (r.damaged) {
      engine_printf("Warning : Invalid tfhd size : %" PRIu64 ", track fragment ignored\n", tfhd_len);
      return std::nullopt;
    }
    // The base of the sample data: the one the header gives, else the "moof" when the header
    // says so, else where the previous track fragment's data ended.
    uint64_t base = moof_start;
    if (th.flags & kTfhdBaseDataOffset) {
      base = th.base_data_offset;
    } else if (!(th.flags & kTfhdDefaultBaseIsMoof)) {
      if (!previous_end) {
        engine_printf("Warning : track fragment after a damaged one ignored (track %u)\n", th.track_id);
        return std::nullopt;
      }
      base = *previous_end;
    }
    if (base > d_->filesize) {
      engine_printf("Warning : track fragment data offset past the end of the file (%" PRIu64 "), ignored\n", base);
      return std::nullopt;
    }
    if (th.flags & kTfhdDurationIsEmpty) return base;

    // The runs are checked whole before any is kept, so a damaged fragment adds nothing.
    std::vector<MovFragmentRun> runs;
    uint64_t cursor = base;
    uint64_t nb_samples = 0;
    bool past_end = false;
    for (size_t k = 0; k < truns.size() && !past_end; ++k) {
      if (!read_trun(truns[k].p, truns[k].len, th, base, cursor, runs, nb_samples, past_end)) return std::nullopt;
    }

    MovFragmentTrack* track = track_of(th.track_id);
    if (!track || track->closed || runs.empty()) return cursor;
    if (track->runs.size() + runs.size() > kMovMaxFragmentSamples ||
        track->nb_samples + nb_samples > kMovMaxFragmentSamples) {
      engine_printf("Warning : too many samples in the fragments of track %u, the rest is ignored\n", th.track_id);
      track->closed = true;
      return cursor;
    }
    if (tfdt) {
      FieldReader t{tfdt, tfdt_len};
      const uint32_t version = t.u32() >> 24;
      const uint64_t decode_time = version == 1 ? t.u64() : t.u32();
      if (!t.damaged) track->times.push_back({track->runs.size(), decode_time});
    }
    track->runs.insert(track->runs.end(), runs.begin(), runs.end());
    track->nb_samples += nb_samples;
    if (past_end) {
      engine_printf("Warning : fragment sample of track %u past the end of the file\n", th.track_id);
      track->closed = true;
    }
    return cursor;
  }

  // Adds the samples of one "trun" to `runs`. `cursor` is where the previous run's data ended
  // (the base for the first run) and moves past this one's. A sample that does not end inside
  // the file is kept, so the tables report the file as cut, and ends the reading (`past_end`).
  bool read_trun(const uint8_t* p, uint64_t len, const TrackFragmentHeader& th, uint64_t base, uint64_t& cursor, std::vector<MovFragmentRun>& runs, uint64_t& nb_samples, bool& past_end) {
    FieldReader r{p, len};
    const uint32_t flags = r.u32() & 0xFFFFFF;
    const uint32_t count = r.u32();
    int64_t data_offset = 0;
    if (flags & kTrunDataOffset) data_offset = static_cast<int32_t>(r.u32());
    if (flags & kTrunFirstSampleFlags) r.u32();
    const uint64_t fields = ((flags & kTrunDuration) != 0) + ((flags & kTrunSize) != 0) +
                            ((flags & kTrunFlags) != 0) + ((flags & kTrunCompositionOffset) != 0);
    if (r.damaged || (len - r.pos) / 4 < fields * count) {
      engine_printf("Warning : truncated trun (%u samples in %" PRIu64 " bytes) of track %u, track fragment ignored\n",
                    count, len, th.track_id);
      return false;
    }
    if (flags & kTrunDataOffset) {
      if (data_offset < 0 ? uint64_t(-data_offset) > base : uint64_t(data_offset) > d_->filesize - base) {
        engine_printf("Warning : trun data offset outside the file (track %u), track fragment ignored\n", th.track_id);
        return false;
      }
      cursor = base + uint64_t(data_offset);
    }
    if (nb_samples + count > kMovMaxFragmentSamples) {
      engine_printf("Warning : too many samples in one track fragment (%u), ignored\n", count);
      return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
      const uint32_t duration = flags & kTrunDuration ? r.u32() : th.duration;
      const uint32_t size = flags & kTrunSize ? r.u32() : th.size;
      if (flags & kTrunFlags) r.u32();
      if (flags & kTrunCompositionOffset) r.u32();
      if (size == 0) {
        engine_printf("Warning : fragment sample of size 0 (track %u), track fragment ignored\n", th.track_id);
        return false;
      }
      MovFragmentRun* last = runs.empty() ? nullptr : &runs.back();
      if (last && last->size == size && last->duration == duration && last->count < UINT32_MAX &&
          last->offset + uint64_t{last->size} * last->count == cursor) {
        ++last->count;
      } else {
        runs.push_back({cursor, size, duration, 1});
      }
      ++nb_samples;
      // `cursor` never passes the end of the file, so this sum cannot wrap.
      if (cursor > d_->filesize || size > d_->filesize - cursor) {
        past_end = true;
        return true;
      }
      cursor += size;
    }
    return true;
  }

  const TrackDefaults* find_defaults(uint32_t track_id) const {
    for (const TrackDefaults& t : defaults_) {
      if (t.track_id == track_id) return &t;
    }
    return nullptr;
  }

  // The samples of track `track_id`; none past `kMaxTracks` tracks.
  MovFragmentTrack* track_of(uint32_t track_id) {
    for (MovFragmentTrack& t : out_.tracks) {
      if (t.track_id == track_id) return &t;
    }
    if (out_.tracks.size() >= kMaxTracks) {
      engine_printf("Warning : fragments of track %u ignored (too many tracks)\n", track_id);
      return nullptr;
    }
    out_.tracks.push_back(MovFragmentTrack{track_id, {}, {}, 0, false});
    return &out_.tracks.back();
  }

  Mov_Demuxer* d_;
  MovFragments& out_;
  std::vector<TrackDefaults> defaults_;
  uint32_t last_sequence_ = 0;
};

}  // namespace

MovFragments mov_read_fragments(Mov_Demuxer* d, const uint8_t* moov, uint64_t moov_len, uint64_t moov_end) {
  MovFragments out{};
  const uint8_t* mvex = nullptr;
  uint64_t mvex_len = 0;
  mov_walk_atoms(moov, 0, moov_len, [&](const MovAtomHeader& h) {
    if (mov_type_is(h.type, "mvex")) {
      mvex = moov + h.data_offset;
      mvex_len = h.data_len;
    }
    return true;
  });
  if (!mvex) return out;
  out.is_fragmented = true;
  FragmentReader reader(d, out);
  reader.read_mvex(mvex, mvex_len);
  reader.read_root_atoms(moov_end);
  engine_printf("Movie fragments : %u\n", out.nb_fragments);
  return out;
}
