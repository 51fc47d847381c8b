// Fragmented movies: the samples that "moof" atoms after "moov" add to its tracks, and the
// sample tables that join them to the tracks' own. Not for the reader's users.
#pragma once

#include <cstdint>
#include <vector>

#include "media/mov/mov_internal.h"

// `count` samples of `size` bytes and `duration` (in the track's timescale) each, one after
// the other in the file from `offset`.
struct MovFragmentRun {
  uint64_t offset;
  uint32_t size;
  uint32_t duration;
  uint32_t count;
};

// The decode time a track fragment gives its first sample ("tfdt"): that sample is the
// first of run `run`.
struct MovFragmentTime {
  size_t run;
  uint64_t decode_time;
};

struct MovFragmentTrack {
  uint32_t track_id;
  std::vector<MovFragmentRun> runs;
  std::vector<MovFragmentTime> times;
  uint64_t nb_samples;
  bool closed;  // a sample past the end of the file, or too many samples: nothing more is added
};

struct MovFragments {
  bool is_fragmented;  // "moov" holds "mvex"
  uint32_t nb_fragments;
  std::vector<MovFragmentTrack> tracks;
  // MOV_SEEK_TABLE_TRUNCATED_FILE | MOV_SEEK_TABLE_INCOMPLETE when the fragments end in an
  // atom cut by the end of the file.
  uint64_t seek_table_result_flags;
};

// Most samples (and most runs) one track may take from fragments: 2^24, 77 hours at 60 frames
// per second.
constexpr uint64_t kMovMaxFragmentSamples = uint64_t{1} << 24;
// Largest "moof" read: its sample tables for about 2^24 samples.
constexpr uint64_t kMovMaxMoofBytes = uint64_t{1} << 28;

// Reads "mvex" in the "moov" buffer and, when it is there, every "moof" of the file after
// "moov" (whose atom ends at `moov_end`). A damaged fragment is left out with a console line.
MovFragments mov_read_fragments(Mov_Demuxer* d, const uint8_t* moov, uint64_t moov_len, uint64_t moov_end);

// When `fragments` holds samples of the video or sound track whose atoms are `atoms`, fills
// `merged` with a copy of the "moov" buffer followed by a media header and sample tables that
// hold the track's own samples then those of its fragments, points `atoms` there and answers
// `merged`'s data. Otherwise (or when the track's own tables cannot be read) answers `moov`
// and leaves `atoms` as they are.
const uint8_t* mov_add_fragment_samples(const MovFragments& fragments, MovTrakAtoms& atoms, const uint8_t* moov,
                                        uint64_t moov_len, std::vector<uint8_t>& merged);
