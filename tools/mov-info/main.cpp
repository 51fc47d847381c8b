// mov-info FILE [--frames]: prints the movie reader's view of FILE as "key: value" lines
// (after the reader's own console messages), and with --frames one "index offset size"
// line per seek table entry. Exit status 1 when the movie does not open.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "media/mov/mov_demuxer.h"

namespace {

// Turns one parsed movie header into text for people and scripts. The main function takes the
// arguments, opens the demuxer and hands it read-only to the printing code, which formats the
// fields and spells codec codes as four characters. The demuxer is initialised before the open,
// and closed and freed after it, on success and failure alike. An exception from the open skips
// the printing and becomes an "error:" line and a nonzero status.
std::string fourcc(uint32_t code) {
  std::string s;
  // The most significant byte comes first, so 0x48617031 gives "Hap1" whatever the machine's byte
  // order.
  for (int shift = 24; shift >= 0; shift -= 8) {
    const char c = char(code >> shift);
    s += (c >= 32 && c < 127) ? c : '?';
  }
  return s;
}

void print_info(const Mov_Demuxer& d) {
  printf("filesize: %" PRIu64 "\n", d.filesize);
  printf("codec: %s\n", fourcc(d.codec).c_str());
  // The raw number stays exact where the text form above has replaced bytes with '?'.
  printf("codec_number: 0x%08X\n", d.codec);
  printf("sub_codec: %u\n", d.sub_codec);
  printf("width: %u\n", d.width);
  printf("height: %u\n", d.height);
  printf("bitdepth: %u\n", d.bitdepth);
  printf("video_fps: %u/%u\n", d.video_fps.num, d.video_fps.den);
  printf("video_fps_f: %.6f\n", d.video_fps_f);
  printf("is_vfps: %d\n", d.is_vfps);
  printf("duration_f: %u\n", d.duration_f);
  printf("nb_video_tracks: %u\n", d.nb_video_tracks);
  printf("is_supported_video_demuxing: %d\n", d.is_supported_video_demuxing);
  printf("nb_drop_video_frames: %u\n", d.nb_drop_video_frames);
  printf("nb_duplicate_video_frames: %u\n", d.nb_duplicate_video_frames);
  printf("seek_table: %s\n", d.video_seek_table ? "yes" : "no");
  printf("seek_table_result_flags: 0x%" PRIX64 "\n", d.video_seek_table_result_flags);
  // The flags are tested one by one, not as alternatives, so one file can give several warnings.
  if (d.video_seek_table_result_flags & MOV_SEEK_TABLE_INCOMPLETE) {
    printf("warning: the seek table does not cover every frame\n");
  }
  if (d.video_seek_table_result_flags & MOV_SEEK_TABLE_INVALID_DURATION) {
    printf("warning: File contains frame(s) with invalid duration\n");
  }
  if (d.video_seek_table_result_flags & MOV_SEEK_TABLE_TRUNCATED_FILE) printf("warning: Incomplete mov file\n");
  printf("avg_byte_rate: %.2f\n", double(mov_demuxer_get_avg_byte_rate(&d)));
  printf("pixel_aspect: %u/%u\n", d.video_aspect_ratio_pasp.num, d.video_aspect_ratio_pasp.den);
  printf("field: set=%d count=%d priority=%d\n", d.field_data.is_set, d.field_data.field_count,
         d.field_data.field_priority);
  printf("colorspace: set=%d primary=%u transfer=%u matrix=%u range_info=%d full_range=%d\n", d.colorspace_data.is_set,
         d.colorspace_data.primary, d.colorspace_data.transfer, d.colorspace_data.matrix,
         d.colorspace_data.have_range_info, d.colorspace_data.is_full_range);
  const PelmoMetadata& m = d.pel_metadata;
  // The crop reads as width x height + x + y: a 1920 by 1080 box at origin (0, 60) prints
  // "crop=1920x1080+0+60".
  printf("pel_metadata: set=%d version=%u alpha_mode=%u crop_box=%d crop=%ux%u+%u+%u\n", m.is_set, m.version,
         m.alpha_mode, m.have_crop_box, m.crop_box_display_width, m.crop_box_display_height, m.crop_box_origin_x,
         m.crop_box_origin_y);
  printf("adobe_alfa_mode: %u\n", d.adobe_alfa_mode);
  printf("timecode: set=%d start_frame=%u flags=0x%X\n", d.tc_data.is_set, d.tc_data.start_frame, d.tc_data.flags);
  printf("nb_audio_tracks: %u\n", d.nb_audio_tracks);
  // The track index is part of the key, so the lines of a file with two tracks start with
  // "audio.0:" and "audio.1:".
  for (uint32_t i = 0; i < d.nb_audio_tracks; ++i) {
    const MovAudioTrackData& t = d.audio_tracks[i];
    printf("audio.%u: codec=%s channels=%u frequency=%u demuxable=%d pcm_flags=0x%X bits=%u samples=%" PRIu64
           " bytes_per_frame=%" PRIu64 " chunks=%u track_flags=0x%" PRIX64 "\n",
           i, fourcc(t.codec).c_str(), t.channels, t.frequency, t.is_demuxable, t.pcm_flags, t.bits_per_sample,
           t.nb_samples, t.bytes_per_frame, t.nb_chunks, t.track_flags);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const char* path = nullptr;
  bool frames = false;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--frames") == 0) {
      frames = true;
    } else {
      // Anything but --frames is taken as the path, so the option may stand before or after it;
      // with several paths the last one counts.
      path = argv[i];
    }
  }
  if (!path) {
    fprintf(stderr, "usage: mov-info [--frames] FILE\n");
    return 2;
  }
  Mov_Demuxer d;
  mov_demuxer_init(&d);
  MovDemuxerOpenParams params{path, 0, {60, 1}};
  int status = 0;
  try {
    mov_demuxer_open(&d, params);
    print_info(d);
    // Without a seek table there are no frame lines, and the "seek_table: no" line printed before
    // tells why.
    if (frames && d.video_seek_table) {
      // The frame count bounds the table, so indices run from 0 to duration_f - 1.
      for (uint32_t i = 0; i < d.duration_f; ++i) {
        printf("%u %" PRIu64 " %u\n", i, d.video_seek_table[i].offset, d.video_seek_table[i].len);
      }
    }
  } catch (const std::exception& e) {
    // The message goes to standard output like the other keys, after whatever was already printed
    // there.
    printf("error: %s\n", e.what());
    // The status is kept instead of returning here, so that the cleanup below still runs.
    status = 1;
  }
  mov_demuxer_close_file(&d);
  mov_demuxer_free(&d);
  return status;
}
