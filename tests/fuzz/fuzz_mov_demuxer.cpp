// Movie reader: opens the input as a .mov (with and without variable frame rate kept),
// checks that every seek table entry lies inside the file, reads the first and last frames
// as the player does (HAP frame header from the file), and reads sound samples of every
// track at its start, middle and end.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <vector>

#include "fuzz_file.h"
#include "media/hap/hap_frame_info.h"
#include "media/mov/mov_demuxer.h"

namespace {

constexpr uint64_t kMaxReadBytes = 1 << 20;

void check_seek_table(const Mov_Demuxer& d) {
  if (!d.video_seek_table) return;
  for (uint32_t i = 0; i < d.duration_f; ++i) {
    const OffsetLen& e = d.video_seek_table[i];
    if (e.offset > d.filesize || e.len > d.filesize - e.offset) abort();
  }
}

void read_frames(const Mov_Demuxer& d) {
  if (!d.video_seek_table || d.duration_f == 0) return;
  for (uint32_t i : {uint32_t{0}, d.duration_f - 1}) {
    const OffsetLen& e = d.video_seek_table[i];
    HapFrameInfo info;
    try {
      hap_frame_info_read_from_file(&info, int32_t(d.width), int32_t(d.height), d.pfile, e.offset, e.len);
      hap_frame_info_free(&info);
    } catch (const std::exception&) {
    }
  }
}

void read_sound(Mov_Demuxer& d, std::vector<uint8_t>& buffer) {
  for (uint32_t t = 0; t < d.nb_audio_tracks; ++t) {
    const MovAudioTrackData& track = d.audio_tracks[t];
    if (!track.is_demuxable || track.nb_samples == 0) continue;
    if (track.bytes_per_frame == 0 || track.bytes_per_frame > kMaxReadBytes) continue;
    const uint64_t count = std::min<uint64_t>(4096, kMaxReadBytes / track.bytes_per_frame);
    buffer.resize(count * track.bytes_per_frame);
    for (uint64_t first : {uint64_t{0}, track.nb_samples / 2, track.nb_samples - 1}) {
      try {
        const uint64_t n = mov_demuxer_read_audio_samples_locked(&d, buffer.data(), t, first, count);
        if (n > count) abort();
      } catch (const std::exception&) {
      }
    }
  }
}

void open_and_read(const char* path, uint64_t flags, PelRational max_fps, std::vector<uint8_t>& buffer) {
  Mov_Demuxer d;
  mov_demuxer_init(&d);
  try {
    mov_demuxer_open(&d, MovDemuxerOpenParams{path, flags, max_fps});
    check_seek_table(d);
    read_frames(d);
    (void)mov_demuxer_get_avg_byte_rate(&d);
    read_sound(d, buffer);
  } catch (const std::exception&) {
  }
  mov_demuxer_close_file(&d);
  mov_demuxer_free(&d);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static pelmo::fuzz::FuzzFile file;
  static std::vector<uint8_t> buffer;
  const char* path = file.write(data, size);
  open_and_read(path, 0, {60, 1}, buffer);
  open_and_read(path, MOV_DEMUXING_KEEP_VFR, {60, 1}, buffer);
  open_and_read(path, MOV_DEMUXING_CAP_VFR_TO_CFR_FPS | MOV_DEMUXING_IGNORE_AUDIO, {30000, 1001}, buffer);
  return 0;
}
