// Helpers shared by the files of the movie reader; not for its users.
#pragma once

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <vector>

#include "media/mov/mov_demuxer.h"

inline uint16_t mov_rb16(const uint8_t* p) { return static_cast<uint16_t>(p[0] << 8 | p[1]); }
inline uint32_t mov_rb32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
inline uint64_t mov_rb64(const uint8_t* p) { return uint64_t{mov_rb32(p)} << 32 | mov_rb32(p + 4); }
inline uint32_t mov_rl32(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

// Atom types are compared as the four bytes in file order.
inline bool mov_type_is(const uint8_t* type, const char* name) { return std::memcmp(type, name, 4) == 0; }
// Sample description codecs are compared as big-endian numbers.
constexpr uint32_t mov_fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// Reads a big-endian number at the stream's position; a short read throws `error_text`.
uint32_t mov_file_read_u32(FILE* file, const char* error_text);
uint64_t mov_file_read_u64(FILE* file, const char* error_text);

// Restores the stream position when it goes out of scope.
struct MovFilePosGuard {
  FILE* file;
  long long pos;
  explicit MovFilePosGuard(FILE* f);
  ~MovFilePosGuard();
};

// Chunk offsets of a "stco" (entry size 4) or "co64" (8) atom whose data lies at `loc`.
void mov_parse_chunk_offsets(std::vector<uint64_t>& out, MovAtomLoc loc, const uint8_t* moov, uint32_t entry_size);
// Samples of each of `nb_chunks` chunks from the "stsc" atom at `loc`.
void mov_parse_sample_to_chunk(std::vector<uint32_t>& out, MovAtomLoc loc, const uint8_t* moov, size_t nb_chunks);

// Steps of the opening, one per file.
void mov_read_video_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov);
void mov_build_video_seek_table(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov, double timescale);
void mov_convert_vfr_to_cfr(Mov_Demuxer* d, const std::vector<OffsetLen>& samples, const std::vector<double>& times,
                            uint64_t nb_times);
void mov_read_udta(Mov_Demuxer* d, const uint8_t* data, uint64_t len);
void mov_read_video_stsd_extensions(Mov_Demuxer* d, const uint8_t* data, uint64_t len);
void mov_check_first_frame(Mov_Demuxer* d);
void mov_read_sound_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov);
// Bytes of one sample of every channel of the PCM its sample description "stsd" gives; 0
// for sound that is not PCM the reader plays, or a description it cannot read.
uint64_t mov_sound_bytes_per_frame(const MovAtomLoc& stsd, const uint8_t* moov);
void mov_read_timecode_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov);
// Applies the track's edit list to the frames found (`samples`, in decoding order): true
// when it built `video_seek_table` and `duration_f` itself, false when the track has no
// list, a list that presents the whole media as stored, or one that cannot be applied.
bool mov_apply_video_edits(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov,
                           const std::vector<OffsetLen>& samples, uint32_t timescale);
// Rewrites a sound track's chunk table to what its edit list presents, with chunks at
// `kMovSilentChunk` for empty edits.
void mov_apply_sound_edits(Mov_Demuxer* d, MovAudioTrackData& t, const MovTrakAtoms& atoms, const uint8_t* moov);

// Longest converted variable-rate seek table: 2^24 frames (256 MiB, 77 hours at 60 frames
// per second).
constexpr uint32_t kMovMaxConvertedFrames = 1u << 24;

// Converts a double to an unsigned 32-bit count: negative or NaN is 0, too big is UINT32_MAX.
uint32_t mov_clamp_u32(double v);

// Walks the list of atoms held in `len` bytes at `offset` of `buf`, calling `fn(header)`
// for each until it answers false. Returns 1 when a header failed, else 0.
template <class Fn>
int mov_walk_atoms(const uint8_t* buf, uint64_t offset, uint64_t len, Fn&& fn) {
  uint64_t remaining = len;
  while (remaining >= 8) {
    MovAtomHeader h;
    if (mov_atom_parse_header(&h, buf, offset, remaining)) return 1;
    if (!fn(h)) return 0;
    offset = h.data_offset + h.data_len;
    remaining -= h.size;
  }
  return 0;
}
