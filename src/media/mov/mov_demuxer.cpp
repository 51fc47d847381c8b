// Opening a movie: file checks, root walk to "moov", the "moov" and "trak" walks, and the
// record's lifecycle.
#include <cerrno>
#include <cinttypes>
#include <cstdlib>
#include <memory>
#include <new>
#include <optional>
#include <stdexcept>
#include <string>

#include "media/io/file_io.h"
#include "media/mov/mov_fragments.h"
#include "media/mov/mov_internal.h"
#include "media/console/engine_console.h"

// Overwrites the whole record and releases nothing, so one that still holds a file or tables must
// first go through mov_demuxer_close_file and mov_demuxer_free.
void mov_demuxer_init(Mov_Demuxer* d) {
  *d = Mov_Demuxer{};
  d->demuxing_max_vfr_to_cfr_fps = {60, 1};
  d->video_fps_f = 25.0;
  d->video_fps = {25, 1};
  d->video_aspect_ratio_pasp = {1, 1};
  d->field_data.field_count = 1;
  d->pel_metadata.version = 1;
}

// Closes only the stream; the path, tables and mutex stay until mov_demuxer_free. Clearing `pfile`
// makes a second call do nothing.
void mov_demuxer_close_file(Mov_Demuxer* d) {
  if (!d) return;
  if (d->pfile) fclose(d->pfile);
  d->pfile = nullptr;
}

// Does not close `pfile`, which is left to mov_demuxer_close_file. Each pointer is cleared once
// released, so a repeated call finds nothing left.
void mov_demuxer_free(Mov_Demuxer* d) {
  if (!d) return;
  free(d->video_seek_table);
  d->video_seek_table = nullptr;
  free(d->filepath);
  d->filepath = nullptr;
  // Each track owns two arrays of its own, which must go before the array that holds the tracks.
  for (uint32_t i = 0; d->audio_tracks && i < d->nb_audio_tracks; ++i) {
    free(d->audio_tracks[i].channel_labels);
    d->audio_tracks[i].channel_labels = nullptr;
    free(d->audio_tracks[i].chunks);
    d->audio_tracks[i].chunks = nullptr;
  }
  free(d->audio_tracks);
  d->audio_tracks = nullptr;
  d->nb_audio_tracks = 0;
  d->file_watch = FileChangeWatch{};
  // The mutex comes from `new` in mov_demuxer_open, hence `delete` where the rest uses free(); no
  // thread may hold it here.
  delete d->mutex_read;
  d->mutex_read = nullptr;
}

// The mutex exists only once mov_demuxer_open has opened the file; before that, and after
// mov_demuxer_free, the pointer is null.
void mov_demuxer_lock(Mov_Demuxer* d) { d->mutex_read->lock(); }
void mov_demuxer_unlock(Mov_Demuxer* d) { d->mutex_read->unlock(); }

// Sums the frame lengths and divides by the playing time: 50 frames of 100000 bytes at 25 fps last
// 2 s and give 2500000. The negated test also turns away a NaN frame rate.
float mov_demuxer_get_avg_byte_rate(const Mov_Demuxer* d) {
  if (!d->video_seek_table || d->duration_f == 0 || !(d->video_fps_f > 0.0)) return 0.0f;
  uint64_t total = 0;
  for (uint32_t i = 0; i < d->duration_f; ++i) total += d->video_seek_table[i].len;
  const double seconds = double(float(d->duration_f)) / d->video_fps_f;
  return float(double(total) / seconds);
}

namespace {

// Narrowing the length to 32 bits loses nothing, because mov_demuxer_open refuses a "moov" of 4
// GiB or more.
void record(MovAtomLoc& loc, const MovAtomHeader& h) {
  loc.offset = h.data_offset;
  loc.len = static_cast<uint32_t>(h.data_len);
}

// Data follows a header of at least 8 bytes, so a recorded atom has a non-zero offset even when it
// is empty.
bool present(const MovAtomLoc& loc) { return loc.offset != 0 || loc.len != 0; }

// The edit list is left out because a track may do without one.
bool all_present(const MovTrakAtoms& a) {
  return present(a.mdhd) && present(a.tkhd) && present(a.stts) && present(a.stsd) && present(a.stsz) &&
         present(a.stsc) && present(a.stco);
}

// Collects the atoms of one "trak"; false when the track is given up (after its messages).
bool collect_trak_atoms(const uint8_t* moov, const MovAtomHeader& trak, MovTrakAtoms& atoms) {
  // Shared by the nested callbacks: a failure deep in the tree sets it, and the outer levels test
  // it after their own walk, so the refusal reaches the "trak" level.
  bool give_up = false;
  auto stbl_child = [&](const MovAtomHeader& h) {
    // Both kinds of chunk offset table share one location; the entry size recorded with it tells
    // 64-bit offsets from 32-bit ones, so the two must be set together.
    if (mov_type_is(h.type, "co64")) {
      record(atoms.stco, h);
      atoms.chunk_offset_entry_size = 8;
    } else if (mov_type_is(h.type, "stco")) {
      record(atoms.stco, h);
      atoms.chunk_offset_entry_size = 4;
    } else if (mov_type_is(h.type, "stsc")) {
      record(atoms.stsc, h);
    } else if (mov_type_is(h.type, "stsd")) {
      record(atoms.stsd, h);
    } else if (mov_type_is(h.type, "stts")) {
      record(atoms.stts, h);
    } else if (mov_type_is(h.type, "stsz")) {
      record(atoms.stsz, h);
    }
    return true;
  };
  auto minf_child = [&](const MovAtomHeader& h) {
    if (mov_type_is(h.type, "stbl") && mov_walk_atoms(moov, h.data_offset, h.data_len, stbl_child)) {
      engine_printf("Fail to parse Stbl childs\n");
      give_up = true;
      return false;
    }
    return true;
  };
  auto mdia_child = [&](const MovAtomHeader& h) {
    if (mov_type_is(h.type, "mdhd")) {
      record(atoms.mdhd, h);
    } else if (mov_type_is(h.type, "hdlr")) {
      // The handler type sits after 4 bytes of version and flags and 4 more bytes, at 8 to 11, so
      // 12 bytes are needed.
      if (h.data_len < 12) {
        engine_printf("Invalid MDIA HDLR size\n");
        give_up = true;
        return false;
      }
      std::memcpy(atoms.handler_type, moov + h.data_offset + 8, 4);
    } else if (mov_type_is(h.type, "minf")) {
      if (mov_walk_atoms(moov, h.data_offset, h.data_len, minf_child)) {
        engine_printf("Fail to parse Minf childs\n");
        give_up = true;
      }
      return !give_up;
    }
    return true;
  };
  auto trak_child = [&](const MovAtomHeader& h) {
    if (mov_type_is(h.type, "tkhd")) {
      record(atoms.tkhd, h);
    } else if (mov_type_is(h.type, "edts")) {
      // A damaged edit list is only left unread: the track plays its whole media.
      mov_walk_atoms(moov, h.data_offset, h.data_len, [&](const MovAtomHeader& e) {
        if (mov_type_is(e.type, "elst")) record(atoms.elst, e);
        return true;
      });
    } else if (mov_type_is(h.type, "mdia")) {
      if (mov_walk_atoms(moov, h.data_offset, h.data_len, mdia_child)) {
        engine_printf("Fail to parse Mdia childs\n");
        give_up = true;
      }
      return !give_up;
    }
    return true;
  };
  if (mov_walk_atoms(moov, trak.data_offset, trak.data_len, trak_child)) {
    engine_printf("Fail to parse trak childs\n");
    give_up = true;
  }
  if (give_up) engine_printf("Erreur parse Trak\n");
  return !give_up;
}

// The track header's "enabled" flag: a disabled track is neither shown nor heard.
bool track_enabled(const MovTrakAtoms& atoms, const uint8_t* moov) {
  // The first word is the version byte and 24 flag bits: 0x00000007 is enabled, 0x00000006 is not.
  // A header too short to hold it counts as disabled.
  return atoms.tkhd.len >= 4 && (mov_rb32(moov + atoms.tkhd.offset) & 0x1) != 0;
}

void read_video_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov) {
  // Prints which track failed and passes the exception on, so a video track that can't be read
  // makes the whole opening fail.
  try {
    mov_read_video_track(d, atoms, moov);
  } catch (...) {
    engine_printf("ERROR : Video track\n");
    throw;
  }
}

// The movie shows its first enabled video track; while none is found, the first disabled
// one waits in `fallback` (with the tables its fragments add, when it has any) for a movie
// that enables none.
struct VideoChoice {
  bool read = false;
  // A copy, since the atoms it comes from are local to read_trak. Its locations count from
  // `fallback_merged` when that is not empty, otherwise from the "moov" buffer.
  std::optional<MovTrakAtoms> fallback;
  std::vector<uint8_t> fallback_merged;
};

// Sorts one "trak" by its handler type; other types are ignored. A track that is damaged or lacks
// an atom is dropped alone, and the opening goes on.
void read_trak(Mov_Demuxer* d, const uint8_t* moov_buffer, uint64_t moov_len, const MovAtomHeader& trak,
               const MovFragments& fragments, VideoChoice& video) {
  // Must start zeroed, since present() takes a zero location for a missing atom.
  MovTrakAtoms atoms{};
  if (!collect_trak_atoms(moov_buffer, trak, atoms)) return;
  // A fragmented track's sample tables also hold the samples of its fragments.
  std::vector<uint8_t> merged;
  // From here on the atoms' locations go with the returned `moov`, which may not be `moov_buffer`.
  const uint8_t* moov = mov_add_fragment_samples(fragments, atoms, moov_buffer, moov_len, merged);
  if (mov_type_is(atoms.handler_type, "vide")) {
    if (!all_present(atoms)) {
      engine_printf("Trak video missing atoms\n");
      return;
    }
    // Counts every complete video track, ignored ones included, so the index stays the track's
    // rank among them. It must precede the returns below.
    const uint32_t index = d->nb_video_tracks++;
    const bool enabled = track_enabled(atoms, moov);
    // The mask has 64 bits and a longer shift would be undefined. A disabled third track (index 2)
    // sets 0x4.
    if (!enabled && index < 64) d->disabled_video_tracks |= uint64_t{1} << index;
    if (video.read) {
      engine_printf("More than 1 video track found. Track ignored\n");
      return;
    }
    if (!enabled) {
      engine_printf("Disabled video track. Track ignored\n");
      // Only the first disabled track is kept; its index is provisional and is replaced if an
      // enabled track turns up.
      if (!video.fallback) {
        video.fallback = atoms;
        video.fallback_merged = std::move(merged);
        d->video_track_index = index;
      }
      return;
    }
    video.read = true;
    // Dropping the fallback keeps mov_demuxer_open from reading a second video track after the
    // walk.
    video.fallback.reset();
    video.fallback_merged.clear();
    d->video_track_index = index;
    read_video_track(d, atoms, moov);
  } else if (mov_type_is(atoms.handler_type, "soun")) {
    if (!all_present(atoms)) {
      engine_printf("Trak audio missing atoms\n");
      return;
    }
    if (!(d->demuxing_flags & MOV_DEMUXING_IGNORE_AUDIO)) {
      mov_read_sound_track(d, atoms, moov);
      // The flag goes on the last entry of the list, so this must follow the read; the count test
      // keeps the index from wrapping below 0.
      if (!track_enabled(atoms, moov) && d->audio_tracks && d->nb_audio_tracks > 0)
        d->audio_tracks[d->nb_audio_tracks - 1].track_flags |= MOV_AUDIO_TRACK_DISABLED;
    }
  } else if (mov_type_is(atoms.handler_type, "tmcd")) {
    // Timecode tracks are read whether or not their header enables them.
    if (!all_present(atoms)) {
      engine_printf("Trak tc missing atoms\n");
      return;
    }
    mov_read_timecode_track(d, atoms, moov);
  }
}

// The movie's time scale, in which edit lists count; 0 (edits left unread) without one.
void read_mvhd(Mov_Demuxer* d, const uint8_t* p, uint64_t len) {
  // Version 1 stores the two dates before the time scale in 8 bytes each instead of 4, which moves
  // it from byte 12 to byte 20. A shorter atom leaves the time scale as it was.
  const bool v1 = len >= 1 && p[0] == 1;
  if (len >= (v1 ? 24u : 16u)) d->movie_timescale = mov_rb32(p + (v1 ? 20 : 12));
}

}  // namespace

// Failures leave by exception with the record partly filled; what was already opened or allocated
// stays in it for mov_demuxer_close_file and mov_demuxer_free. Starting with the init makes that
// hold for the earliest throw too.
void mov_demuxer_open(Mov_Demuxer* d, const MovDemuxerOpenParams& params) {
  mov_demuxer_init(d);
  d->demuxing_flags = params.demuxing_flags;
  d->demuxing_max_vfr_to_cfr_fps = params.demuxing_max_vfr_to_cfr_fps;

  if (!params.filepath) throw std::runtime_error("No input filepath mov demuxer");
  d->filepath = strdup(params.filepath);
  if (!d->filepath) {
    engine_printf("Fail to alloc str clone : (%zu)\n", strlen(params.filepath) + 1);
    throw std::bad_alloc();
  }
  d->pfile = fopen(d->filepath, "rb");
  if (!d->pfile) {
    // Saved at once, because building the message may change errno.
    const int err = errno;
    throw std::runtime_error(std::string("Can't open file : ") + d->filepath + ". Error : " + std::to_string(err) +
                             ". " + strerror(err));
  }
  d->mutex_read = new std::mutex();
  d->file_watch.start(d->pfile);

  const int ret = fseeko(d->pfile, 0, SEEK_END);
  if (ret != 0) {
    throw std::runtime_error("Seek to end of file error (return != 0) : " + std::to_string(ret) + ". ");
  }
  try {
    d->filesize = file_tell(d->pfile);
  } catch (...) {
    rewind(d->pfile);
    throw;
  }
  // At least 12 bytes are required, so the four read next, at 4 to 7, lie inside the file. They
  // are the first atom's type, which follows its 32-bit size.
  if (d->filesize <= 11) throw std::runtime_error("Not a mov file (too small)");
  d->file_watch.set_size(d->filesize);

  uint8_t start[4];
  try {
    file_read_at(d->pfile, start, 4, 4);
  } catch (const std::exception&) {
    throw std::runtime_error("Can't read value (end of file ?");
  }
  // A movie may begin with any atom ("free", "skip" or "wide" padding, "moov" without
  // "ftyp"...): the root atoms are walked to "moov" whatever comes first. A file that
  // neither starts as a movie usually does nor holds a "moov" is not a movie at all.
  const bool usual_start = mov_type_is(start, "ftyp") || mov_type_is(start, "mdat");
  const auto not_a_movie = [&] {
    engine_printf("Error unknown value start file : %u\n", mov_rl32(start));
    return std::runtime_error("Not a mov file");
  };

  MovAtomHeader h;
  file_seek_set(d->pfile, 0);
  if (mov_atom_read_header(&h, d->pfile, d->filesize)) {
    if (!usual_start) throw not_a_movie();
    throw std::runtime_error("Fail to read mov header");
  }
  if (mov_type_is(h.type, "ftyp") && h.data_len < 4) throw std::runtime_error("Invalid Mov start file");

  // Reading past the last root atom fails, so a file without "moov" ends here with
  // "Fail to parse root atom".
  while (!mov_type_is(h.type, "moov")) {
    // A 32-byte "ftyp" at 0 has its data at 8, 24 bytes long, so the next header is at 32. A
    // header takes at least 8 bytes, so the position grows each time and the loop ends.
    const uint64_t pos = h.data_offset + h.data_len;  // never past filesize: the header checked it
    file_seek_set(d->pfile, pos);
    if (mov_atom_read_header(&h, d->pfile, d->filesize - pos)) {
      if (!usual_start) throw not_a_movie();
      throw std::runtime_error("Fail to parse root atom");
    }
  }
  // Atom lengths inside "moov" are kept in 32 bits, see record().
  if (h.data_len >= (uint64_t{1} << 32)) throw std::runtime_error("Invalid data len (overflow)");

  const uint64_t moov_len = h.data_len;
  // Lives only during the opening: whatever the tracks need later must be copied into the record
  // before this function returns.
  std::unique_ptr<uint8_t[]> moov(new uint8_t[moov_len ? moov_len : 1]);
  try {
    file_read_at(d->pfile, moov.get(), h.data_offset, moov_len);
  } catch (const std::exception& e) {
    engine_printf("Errror read buffer from file obj : %s\n", e.what());
    throw;
  }
  // The index the movie is played from: with its header, it is what a later read checks the
  // file against.
  const uint64_t moov_header_len = h.size - h.data_len;
  uint8_t moov_header[16];
  file_read_at(d->pfile, moov_header, h.data_offset - moov_header_len, moov_header_len);
  d->file_watch.keep(h.data_offset - moov_header_len, moov_header, moov_header_len);
  d->file_watch.keep(h.data_offset, moov.get(), moov_len);

  // Has to come before the walk, because read_trak merges the fragments' samples into each track.
  // The search starts right after "moov".
  const MovFragments fragments = mov_read_fragments(d, moov.get(), moov_len, h.data_offset + moov_len);
  VideoChoice video;
  // Children are handled in file order, so the time scale from "mvhd" serves the tracks that come
  // after it.
  mov_walk_atoms(moov.get(), 0, moov_len, [&](const MovAtomHeader& child) {
    if (mov_type_is(child.type, "udta") && child.data_len > 8) {
      mov_read_udta(d, moov.get() + child.data_offset, child.data_len);
    } else if (mov_type_is(child.type, "mvhd")) {
      read_mvhd(d, moov.get() + child.data_offset, child.data_len);
    } else if (mov_type_is(child.type, "trak")) {
      read_trak(d, moov.get(), moov_len, child, fragments, video);
    }
    return true;
  });
  // Added with OR, so that flags set while the tracks were read are kept.
  d->video_seek_table_result_flags |= fragments.seek_table_result_flags;
  // Still set only when no enabled video track was read, which is known only once the walk is
  // over.
  if (video.fallback) {
    engine_printf("No enabled video track : the first one is shown\n");
    read_video_track(d, *video.fallback, video.fallback_merged.empty() ? moov.get() : video.fallback_merged.data());
  }
}
