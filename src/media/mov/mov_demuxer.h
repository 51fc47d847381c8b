// QuickTime .mov reader: parses the atom tree once at opening (first video track, its seek
// table, sound and timecode tracks, our own metadata), then serves frame and sound reads
// through one file stream under `mutex_read`.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "media/io/file_change_watch.h"
#include "media/io/file_io.h"

struct PelRational {
  uint32_t num;
  uint32_t den;
};

// File offset and byte length of one video frame.
struct OffsetLen {
  uint64_t offset;
  uint32_t len;
};

struct MovColorspaceData {
  bool is_set;
  uint16_t primary;
  uint16_t transfer;
  uint16_t matrix;
  bool have_range_info;
  bool is_full_range;
};

struct MovFieldData {
  bool is_set;
  int8_t field_count;
  int8_t field_priority;
};

struct MovTimecodeData {
  bool is_set;
  uint32_t start_frame;
  uint32_t flags;  // 0x1: drop frame
};

struct PelmoMetadata {
  bool is_set;
  uint16_t version;
  uint8_t alpha_mode;  // 0 none, 1 premultiplied on black, 2 straight
  bool have_crop_box;
  uint32_t crop_box_display_width;
  uint32_t crop_box_display_height;
  uint32_t crop_box_origin_x;
  uint32_t crop_box_origin_y;
};

struct MovAudioChunk {
  uint64_t offset;
  uint32_t nb_samples;
};

enum : uint64_t {
  MOV_AUDIO_TRACK_TRUNCATED = 0x2,  // chunk table cut at a chunk past the end of the file
  MOV_AUDIO_TRACK_FAILED = 0x4,
  MOV_AUDIO_TRACK_DISABLED = 0x8,  // the track header does not enable it: not played
};

// Chunk offset of the stretches of silence an edit list puts into a sound track.
constexpr uint64_t kMovSilentChunk = UINT64_MAX;

// Linear PCM flags, as in a Core Audio stream description.
enum : uint32_t {
  MOV_PCM_FLAG_FLOAT = 0x1,
  MOV_PCM_FLAG_BIG_ENDIAN = 0x2,
  MOV_PCM_FLAG_SIGNED_INT = 0x4,
  MOV_PCM_FLAG_PACKED = 0x8,
};

struct MovAudioTrackData {
  uint64_t track_flags;
  uint32_t codec;  // FourCC as a big-endian number
  uint32_t channels;
  uint32_t frequency;
  bool is_demuxable;
  uint32_t pcm_flags;
  uint32_t bits_per_sample;
  uint64_t nb_samples;
  uint64_t bytes_per_frame;
  uint32_t* channel_labels;  // `channels` entries, 0xFFFFFFFF where unknown; null without "chan"
  MovAudioChunk* chunks;
  uint32_t nb_chunks;
  uint32_t nb_first_equal_chunks;
  uint32_t first_chunk_nb_samples;
};

enum MovDemuxingFlags : uint64_t {
  MOV_DEMUXING_HEADER_ONLY = 0x02,
  MOV_DEMUXING_KEEP_VFR = 0x04,
  MOV_DEMUXING_IGNORE_AUDIO = 0x08,
  MOV_DEMUXING_CAP_VFR_TO_CFR_FPS = 0x10,
  MOV_DEMUXING_SKIP_FIRST_FRAME_CHECKS = 0x20,
};

enum : uint64_t {
  MOV_SEEK_TABLE_INCOMPLETE = 0x02,
  MOV_SEEK_TABLE_INVALID_DURATION = 0x08,
  MOV_SEEK_TABLE_TRUNCATED_FILE = 0x10,
};

enum : uint64_t {
  MOV_EDITS_RATE_UNSUPPORTED = 0x1,  // an edit list plays its media at a rate other than 1: not applied
};

struct Mov_Demuxer {
  char* filepath;
  uint64_t demuxing_flags;
  PelRational demuxing_max_vfr_to_cfr_fps;
  FILE* pfile;
  uint64_t filesize;
  std::mutex* mutex_read;
  uint32_t nb_video_tracks;
  uint32_t nb_audio_tracks;
  bool is_supported_video_demuxing;
  bool is_vfps;
  uint32_t nb_drop_video_frames;
  uint32_t nb_duplicate_video_frames;
  // Size of the frames, from the video sample description (the track header's size
  // when the description gives none).
  uint32_t width;
  uint32_t height;
  double video_fps_f;
  PelRational video_fps;
  uint32_t duration_f;
  uint32_t codec;
  uint32_t sub_codec;
  uint16_t bitdepth;
  PelRational video_aspect_ratio_pasp;
  MovColorspaceData colorspace_data;
  MovFieldData field_data;
  MovTimecodeData tc_data;
  uint32_t adobe_alfa_mode;
  PelmoMetadata pel_metadata;
  OffsetLen* video_seek_table;
  uint64_t video_seek_table_result_flags;
  MovAudioTrackData* audio_tracks;
  // How the track header says the picture is meant to be shown: its size (which differs
  // from the frames' for non-square pixels or a rotation) and its clockwise rotation in
  // degrees (0, 90, 180 or 270; any other matrix counts as 0). 0 x 0 without a header.
  uint32_t display_width;
  uint32_t display_height;
  uint32_t display_rotation;
  // Time units per second of the movie (its header), in which edit lists give durations.
  uint32_t movie_timescale;
  uint64_t edit_list_flags;
  // Of the `nb_video_tracks` complete video tracks, the one shown (the first enabled one,
  // else the first) and those the track header leaves disabled (bit k for track k < 64).
  uint32_t video_track_index;
  uint64_t disabled_video_tracks;
  // Runs before every read of the file's bytes (frames and sound alike), given the length:
  // the storage's own pace, for the tests that play from a slow share. Null: none. Set and
  // called under `mutex_read`.
  const std::function<void(uint64_t)>* read_pace;
  // What the reads check the file against: its "moov" (and fragments' "moof") atoms as
  // parsed, and its size at opening.
  FileChangeWatch file_watch;
};

// What the movie's reads throw once its file changed under the reader.
using MovFileChangedError = FileChangedError;

struct MovDemuxerOpenParams {
  const char* filepath;
  uint64_t demuxing_flags;
  PelRational demuxing_max_vfr_to_cfr_fps;
};

// One parsed atom header. `data_offset` is absolute for atoms read from the file and
// relative to the buffer for atoms parsed in memory.
struct MovAtomHeader {
  uint8_t type[4];
  uint64_t size;
  uint64_t data_offset;
  uint64_t data_len;
};

// Where the atoms of one "trak" lie inside the "moov" buffer. An atom is present when
// its offset or its length is not 0.
struct MovAtomLoc {
  uint64_t offset;
  uint32_t len;
};

struct MovTrakAtoms {
  uint8_t handler_type[4];
  uint32_t chunk_offset_entry_size;  // 4 "stco", 8 "co64"
  MovAtomLoc mdhd;
  MovAtomLoc tkhd;
  MovAtomLoc stts;
  MovAtomLoc stsd;
  MovAtomLoc stsz;
  MovAtomLoc stsc;
  MovAtomLoc stco;
  MovAtomLoc elst;
};

void mov_demuxer_init(Mov_Demuxer* demuxer);
void mov_demuxer_open(Mov_Demuxer* demuxer, const MovDemuxerOpenParams& params);
void mov_demuxer_close_file(Mov_Demuxer* demuxer);
void mov_demuxer_free(Mov_Demuxer* demuxer);
void mov_demuxer_lock(Mov_Demuxer* demuxer);
void mov_demuxer_unlock(Mov_Demuxer* demuxer);

// Bytes per second of the video track; 0 without a seek table or frames.
float mov_demuxer_get_avg_byte_rate(const Mov_Demuxer* demuxer);

// Reads exactly `length` bytes at `offset` of the movie's file, then checks that the file
// still holds the movie that was parsed, so that what was read is the movie's own bytes:
// once it does not (its index differs, or it is shorter than at opening) every read throws
// FileChangedError, and the change is printed once. A file whose times alone moved, or that
// grew at its end, has not changed. The caller holds `mutex_read`.
void mov_demuxer_read_at(Mov_Demuxer* demuxer, void* buffer, uint64_t offset, uint64_t length);
// True once a read found the file changed since it was opened; any thread, no lock.
bool mov_demuxer_file_changed(const Mov_Demuxer* demuxer);

// Reads `count` interleaved sound samples of track `track` from sample `first` as stored
// in the file; returns the samples read. The caller holds `mutex_read`.
uint64_t mov_demuxer_read_audio_samples(Mov_Demuxer* demuxer, void* dst, uint32_t track, uint64_t first,
                                        uint64_t count);
uint64_t mov_demuxer_read_audio_samples_locked(Mov_Demuxer* demuxer, void* dst, uint32_t track,
                                               uint64_t first, uint64_t count);

// Prints the four characters of a big-endian FourCC number, no line end.
void mov_print_fourcc(uint32_t code);

// Atom header at the file's current position, `available` bytes from there; 0 or 1.
int mov_atom_read_header(MovAtomHeader* header, FILE* file, uint64_t available);
// Atom header at `offset` of `buffer`, `remaining` bytes from there; 0 or 1.
int mov_atom_parse_header(MovAtomHeader* header, const uint8_t* buffer, uint64_t offset, uint64_t remaining);
