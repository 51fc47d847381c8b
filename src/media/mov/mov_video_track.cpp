// The first complete video track: picture size, frame rate, duration and codec.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <stdexcept>

#include "media/mov/mov_internal.h"

#include "media/console/engine_console.h"

namespace {

constexpr uint32_t kSeekableCodecs[] = {
    mov_fourcc("jpeg"), mov_fourcc("nclc"), mov_fourcc("v210"), mov_fourcc("apch"), mov_fourcc("apcn"),
    mov_fourcc("apco"), mov_fourcc("apcs"), mov_fourcc("ap4h"), mov_fourcc("ap4x"), mov_fourcc("2vuy"),
    mov_fourcc("AVdh"), mov_fourcc("AVdn"), mov_fourcc("Hap1"), mov_fourcc("Hap5"), mov_fourcc("Hap7"),
    mov_fourcc("HapA"), mov_fourcc("HapM"), mov_fourcc("HapY"), mov_fourcc("DXD3"),
};

// Clockwise rotation of a track matrix: a pure quarter turn of its 2 x 2 part (16.16
// numbers a b / c d), else 0 (no rotation, a mirror or a skew: nothing to report).
uint32_t matrix_rotation(const uint8_t* m) {
  const auto at = [m](int i) { return static_cast<int32_t>(mov_rb32(m + 4 * i)); };
  const int32_t a = at(0), b = at(1), c = at(3), d = at(4);
  if (b == 0 && c == 0) return a < 0 && d < 0 ? 180 : 0;
  if (a == 0 && d == 0) {
    if (b > 0 && c < 0) return 90;
    if (b < 0 && c > 0) return 270;
  }
  return 0;
}

void read_tkhd(Mov_Demuxer* d, const MovAtomLoc& loc, const uint8_t* moov) {
  const uint8_t* p = moov + loc.offset;
  // Version 1 headers carry 64-bit times: the matrix and the track size sit 12 bytes further.
  const bool v1 = loc.len >= 1 && p[0] == 1;
  const uint32_t size_at = v1 ? 88 : 76;
  if (loc.len < 84 || loc.len < size_at + 8) {
    engine_printf("Video Trak : TKHD invalid size ( < 84) : found : %u\n", loc.len);
    throw std::runtime_error("Invalid tkhd video trak");
  }
  // The size the track is shown at; the frames' own size comes from the sample description.
  d->display_width = mov_rb16(p + size_at);
  d->display_height = mov_rb16(p + size_at + 4);
  d->display_rotation = matrix_rotation(p + size_at - 36);
  d->width = d->display_width;
  d->height = d->display_height;
}

}  // namespace

void mov_read_video_track(Mov_Demuxer* d, const MovTrakAtoms& atoms, const uint8_t* moov) {
  read_tkhd(d, atoms.tkhd, moov);

  const uint8_t* mdhd = moov + atoms.mdhd.offset;
  const bool mdhd_v1 = atoms.mdhd.len >= 1 && mdhd[0] == 1;
  if (atoms.mdhd.len < 24 || (mdhd_v1 && atoms.mdhd.len < 36)) {
    engine_printf("Video Trak : MDHD invalid size ( < 24) : found : %u\n", atoms.mdhd.len);
    throw std::runtime_error("Invalid Mdhd video trak");
  }
  const uint32_t timescale = mov_rb32(mdhd + (mdhd_v1 ? 20 : 12));
  const uint64_t media_duration = mdhd_v1 ? mov_rb64(mdhd + 24) : mov_rb32(mdhd + 16);
  // Every rate is timescale / sample duration: a timescale of 0 is a rate of 0, a movie that
  // never moves.
  if (timescale == 0) throw std::runtime_error("Frame rate zero : video timescale 0");

  const uint8_t* stts = moov + atoms.stts.offset;
  if (atoms.stts.len < 16) {
    engine_printf("ERROR STTS : Size invalide ( < 16) ; found : %llu\n", (unsigned long long)atoms.stts.len);
    throw std::runtime_error("Invalid Stts Atom in video trak");
  }
  uint32_t nb_entries = mov_rb32(stts + 4);
  if (nb_entries == 0) throw std::runtime_error("Invalid STTS video trak (no entry)");
  if (uint64_t{nb_entries} * 8 + 8 > atoms.stts.len) {
    nb_entries = (atoms.stts.len - 8) / 8;
    engine_printf("Warning : not enough space for STTS entries, clamp to %u\n", nb_entries);
  }
  const uint32_t count0 = mov_rb32(stts + 8);
  const uint32_t dur0 = mov_rb32(stts + 12);

  uint32_t den = 0;
  if (nb_entries == 1) {
    d->is_vfps = false;
    d->duration_f = count0;
    if (dur0 == 0) throw std::runtime_error("Sample duration zero (invalid)");
    den = dur0;
    d->video_fps = {timescale, den};
    d->video_fps_f = double(timescale) / double(den);
  } else {
    engine_printf("Variable fps\n");
    d->is_vfps = true;
    uint64_t total = count0;
    double stts_time = double(count0) * double(dur0);  // in timescale units
    den = dur0;
    for (uint32_t k = 1; k < nb_entries; ++k) {
      const uint32_t count = mov_rb32(stts + 8 + 8 * uint64_t{k});
      const uint32_t dur = mov_rb32(stts + 12 + 8 * uint64_t{k});
      stts_time += double(count) * double(dur);
      if (dur == 0) {
        engine_printf("STTS : %u samples with 0 duration\n", count);
        continue;
      }
      total += count;
      den = std::min(den, dur);
    }
    if (d->demuxing_flags & MOV_DEMUXING_KEEP_VFR) den = dur0;
    if (den == 0) throw std::runtime_error("Invalid fps (zero)");
    d->video_fps = {timescale, den};
    const PelRational max = d->demuxing_max_vfr_to_cfr_fps;
    if ((d->demuxing_flags & MOV_DEMUXING_CAP_VFR_TO_CFR_FPS) &&
        double(timescale) / double(den) >= double(max.num) / double(max.den)) {
      d->video_fps = max;
    }
    d->video_fps_f = double(d->video_fps.num) / double(d->video_fps.den);
    if (d->demuxing_flags & MOV_DEMUXING_KEEP_VFR) {
      d->duration_f = mov_clamp_u32(double(total));
    } else {
      // A damaged media duration must not claim more frames than the stts table itself
      // describes: both bounds are computed and the smaller kept.
      const uint32_t from_mdhd =
          mov_clamp_u32(std::round(double(media_duration) / double(timescale) * d->video_fps_f));
      const uint32_t from_stts = mov_clamp_u32(std::round(stts_time / double(timescale) * d->video_fps_f));
      d->duration_f = std::min(from_mdhd, from_stts);
    }
  }
  if (d->video_fps.den != 1 && d->video_fps.den != 0 && d->video_fps.num % d->video_fps.den == 0) {
    d->video_fps = {d->video_fps.num / d->video_fps.den, 1};
  }

  const uint8_t* stsd = moov + atoms.stsd.offset;
  if (atoms.stsd.len < 12 || uint64_t{mov_rb32(stsd + 8)} + 8 > atoms.stsd.len) {
    throw std::runtime_error("Invalid Stsd video trak");
  }
  const uint32_t entry_size = mov_rb32(stsd + 8);
  if (entry_size < 86) throw std::runtime_error("Not enough data in Sample Description");
  d->codec = mov_rb32(stsd + 12);
  // The frames are coded at the description's size: the track header's may be scaled for
  // non-square pixels or turned by its matrix. Writers that leave it 0 keep the header's.
  const uint16_t coded_width = mov_rb16(stsd + 40);
  const uint16_t coded_height = mov_rb16(stsd + 42);
  if (coded_width != 0 && coded_height != 0) {
    d->width = coded_width;
    d->height = coded_height;
  }
  d->bitdepth = mov_rb16(stsd + 90);
  if (entry_size > 86 && entry_size - 86 >= 8) mov_read_video_stsd_extensions(d, stsd + 94, entry_size - 86);

  d->is_supported_video_demuxing =
      std::find(std::begin(kSeekableCodecs), std::end(kSeekableCodecs), d->codec) != std::end(kSeekableCodecs);
  if (!d->is_supported_video_demuxing || (d->demuxing_flags & MOV_DEMUXING_HEADER_ONLY)) return;

  mov_build_video_seek_table(d, atoms, moov, double(timescale));
  if (!(d->demuxing_flags & MOV_DEMUXING_SKIP_FIRST_FRAME_CHECKS)) mov_check_first_frame(d);
}
