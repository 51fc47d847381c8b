// Movie values and the information texts of the open movie.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <numeric>

#include "platform/base/number_text.h"
#include "playback/file/file_to_play.h"
#include "playback/file/play_log.h"

using pelmo::format_fixed;
using pelmo::play_log;

namespace {

// The accepted HAP sample descriptions, with their texts and texture sizes.
struct HapCodecRow {
  uint32_t fourcc;
  VideoDataDescriptor descriptor;
  const char* info_name;
  uint32_t block_bytes;  // texture bytes per 4x4 block, all textures together
  bool alpha;
};

// Packs four characters with the first in the top byte, so "Hap1" gives 0x48617031. The reference
// to an array of 5 admits only four-character literals with their terminator, and the step through
// uint8_t keeps a negative char from spreading its sign over the other bytes.
constexpr uint32_t fourcc(const char (&s)[5]) {
  return uint32_t(uint8_t(s[0])) << 24 | uint32_t(uint8_t(s[1])) << 16 | uint32_t(uint8_t(s[2])) << 8 |
         uint32_t(uint8_t(s[3]));
}

// block_bytes adds up the textures of a variant: HapM carries a 16-byte BC3 block and an 8-byte
// BC4 block for the same 4x4 pixels, hence 24. get_gpu_bandwidth_str multiplies by it, so a wrong
// value here shows up as a wrong rate.
constexpr HapCodecRow kHapCodecs[] = {
    {fourcc("Hap1"), VIDEO_DATA_HAP, "HAP", 8, false},
    {fourcc("Hap5"), VIDEO_DATA_HAP_ALPHA, "HAPA", 16, true},
    {fourcc("HapY"), VIDEO_DATA_HAP_Q, "HAPQ", 16, false},
    {fourcc("HapM"), VIDEO_DATA_HAP_Q_ALPHA, "HAPQAlpha", 24, true},
    {fourcc("HapA"), VIDEO_DATA_HAP_ALPHA_ONLY, "HAP Alpha Only", 8, false},
    {fourcc("Hap7"), VIDEO_DATA_HAP_R, "HAPR", 16, true},  // alpha unless its depth is 24
};

// Null means the codec is not in the table, and each caller has its own answer for that. The
// pointer leads into the static table, so it stays valid and is not to be freed.
const HapCodecRow* find_codec(uint32_t codec) {
  for (const HapCodecRow& row : kHapCodecs)
    if (row.fourcc == codec) return &row;
  return nullptr;
}

// Rounded half away from zero, as an integer.
int64_t round_away(double v) { return static_cast<int64_t>(std::llround(v)); }

// Pads to at least two digits and never cuts: 7 gives "07", 123 stays "123".
std::string pad2(int64_t v) {
  std::string s = std::to_string(v);
  if (s.size() < 2) s.insert(0, 2 - s.size(), '0');
  return s;
}

}  // namespace

// Modes count from 1, so mode 4 reads kRates[3], 30000/1001. Mode 0 stands for the file's own rate
// and is handled by the callers before they come here; it would get the 24000/1001 fallback, like
// a mode above 9.
PelRational FileToPlay::fps_rat_for_mode(FpsInterpretMode mode) {
  static constexpr PelRational kRates[] = {{24000, 1001}, {24, 1}, {25, 1},       {30000, 1001}, {30, 1},
                                           {48, 1},       {50, 1}, {60000, 1001}, {60, 1}};
  if (mode >= 1 && mode <= 9) return kRates[mode - 1];
  return {24000, 1001};
}

PelRational FileToPlay::get_fps_rat() const {
  return fps_mode == 0 ? mov_demuxer.video_fps : fps_rat_for_mode(fps_mode);
}

// In mode 0 the value is the demuxer's own float field, not a division of video_fps. For the other
// modes the division is done in double and narrowed once.
float FileToPlay::get_fps_float() const {
  if (fps_mode == 0) return static_cast<float>(mov_demuxer.video_fps_f);
  const PelRational r = fps_rat_for_mode(fps_mode);
  return static_cast<float>(double(r.num) / double(r.den));
}

// Rounds to the nearest whole rate, so 24000/1001 gives 24; a plain cast would give 23.
int32_t FileToPlay::get_fps_int() const { return static_cast<int32_t>(std::lround(get_fps_float())); }

// The length follows the chosen rate, not only the file: 240 frames last 10 s at 24 and 9.6 s at
// 25.
double FileToPlay::get_duration_sec() const { return double(mov_demuxer.duration_f) / double(get_fps_float()); }

// False means the mode was already set, so a caller can tell whether values that depend on the
// rate have changed.
bool FileToPlay::set_new_fps_mode(FpsInterpretMode mode) {
  if (mode == fps_mode) return false;
  fps_mode = mode;
  return true;
}

bool FileToPlay::is_hap_codec() const { return find_codec(mov_demuxer.codec) != nullptr; }

VideoDataDescriptor FileToPlay::get_hap_descriptor() const {
  if (const HapCodecRow* row = find_codec(mov_demuxer.codec)) return row->descriptor;
  play_log("Unknown codec hap");
  return VIDEO_DATA_RAW;
}

std::string FileToPlay::get_codec_str_for_info() const {
  const HapCodecRow* row = find_codec(mov_demuxer.codec);
  if (!row) return "Unknown codec";
  // A count of 0 reads as "1 chunk", just as 1 does.
  const std::string chunks = chunk_count > 1 ? std::to_string(chunk_count) + " chunks" : "1 chunk";
  return std::string(row->info_name) + " (" + chunks + ")";
}

bool FileToPlay::have_alpha() const {
  const HapCodecRow* row = find_codec(mov_demuxer.codec);
  if (!row) {
    play_log("Unknown codec hap");
    return false;
  }
  // The codec alone does not settle this variant: the sample depth does. 24 means no alpha, and
  // any other depth, 0 included, counts as alpha, so the table's flag is not used for it.
  if (row->descriptor == VIDEO_DATA_HAP_R) return mov_demuxer.bitdepth != 24;
  return row->alpha;
}

// Either source is enough, and they number the modes differently: premultiplied is 1 in the
// pel_metadata and 2 in adobe_alfa_mode, while straight is 2 and 3. The metadata counts only when
// is_set. A codec without alpha answers false whatever the two say.
bool FileToPlay::have_alpha_premult_black() const {
  const PelmoMetadata& m = mov_demuxer.pel_metadata;
  return have_alpha() && ((m.is_set && m.alpha_mode == 1) || mov_demuxer.adobe_alfa_mode == 2);
}

bool FileToPlay::have_alpha_straight() const {
  const PelmoMetadata& m = mov_demuxer.pel_metadata;
  return have_alpha() && ((m.is_set && m.alpha_mode == 2) || mov_demuxer.adobe_alfa_mode == 3);
}

std::string FileToPlay::get_alpha_str_for_info() const {
  if (!have_alpha()) return "Alpha : No";
  // Comes before the straight test because both can hold at once: with alpha_mode 1 in the
  // metadata and adobe_alfa_mode 3, the text says Premultiply.
  if (have_alpha_premult_black()) return "Alpha : Yes (Premultiply)";
  if (have_alpha_straight()) return "Alpha : Yes (Straight)";
  return "Alpha : Yes";
}

bool FileToPlay::have_crop_box_metadata() const {
  const PelmoMetadata& m = mov_demuxer.pel_metadata;
  // A box with a zero display side counts as no box, so the information texts show no empty
  // window.
  return m.is_set && m.have_crop_box && m.crop_box_display_width != 0 && m.crop_box_display_height != 0;
}

std::vector<std::string> FileToPlay::get_crop_box_arr_str_for_info() const {
  if (!have_crop_box_metadata()) return {};
  const PelmoMetadata& m = mov_demuxer.pel_metadata;
  return {"   Display window : " + std::to_string(m.crop_box_display_width) + " x " +
              std::to_string(m.crop_box_display_height) + " px",
          "   Origin file data (Top Left) : " + std::to_string(m.crop_box_origin_x) + " x " +
              std::to_string(m.crop_box_origin_y) + " px"};
}

PelRational FileToPlay::get_pixel_aspect() const {
  const PelRational pasp = mov_demuxer.video_aspect_ratio_pasp;
  // A ratio of 1:1, or one with a zero in it, does not end the search: the track header's size is
  // tried next. A usable ratio is returned as stored, not reduced.
  if (pasp.num != 0 && pasp.den != 0 && pasp.num != pasp.den) return pasp;
  // Without a pixel aspect atom, the track header's size tells it: the frames are shown
  // at that size, before its matrix turns them.
  uint64_t num = uint64_t{mov_demuxer.display_width} * mov_demuxer.height;
  // Each product crosses one side with the other's frame size: 1440 x 1080 frames displayed at
  // 1920 x 1080 give 1920*1080 over 1440*1080, which reduces to 4:3. Multiplying in 64 bits keeps
  // large sides from wrapping.
  uint64_t den = uint64_t{mov_demuxer.width} * mov_demuxer.display_height;
  if (num == 0 || den == 0 || num == den) return {1, 1};
  const uint64_t g = std::gcd(num, den);
  num /= g;
  den /= g;
  // The result has 32-bit parts, so a ratio that is still too large after the division by the gcd
  // is given up for square pixels rather than cut short.
  if (num > UINT32_MAX || den > UINT32_MAX) return {1, 1};
  return {static_cast<uint32_t>(num), static_cast<uint32_t>(den)};
}

std::vector<std::string> FileToPlay::get_display_arr_str_for_info() const {
  std::vector<std::string> lines;
  const PelRational par = get_pixel_aspect();
  if (par.num != par.den) lines.push_back("Pixel aspect : " + std::to_string(par.num) + ":" + std::to_string(par.den));
  const uint32_t rotation = mov_demuxer.display_rotation;
  if (rotation != 0) lines.push_back("Rotation : " + std::to_string(rotation) + " degrees clockwise");
  // The frames widened (or narrowed) by the pixel aspect, then turned.
  const double wide = std::round(double(get_width()) * par.num / par.den);
  // The range test must come before the cast, since converting a double outside the integer's
  // range is undefined; such a width falls back to the frame's own. With 4:3 pixels, 1440 becomes
  // 1920.
  uint64_t w = wide >= 1.0 && wide <= double(UINT32_MAX) ? static_cast<uint64_t>(wide) : get_width();
  uint64_t h = get_height();
  // Only quarter turns exchange the sides; after 180 degrees the picture has the same shape.
  if (rotation == 90 || rotation == 270) std::swap(w, h);
  // The size is listed only after a line that explains it and only when it differs from the
  // frame's. A square-pixel movie turned by 180 degrees gets its rotation line alone.
  if (!lines.empty() && w != 0 && h != 0 && (w != get_width() || h != get_height()))
    lines.push_back("Display size : " + std::to_string(w) + " x " + std::to_string(h) + " pixels");
  return lines;
}

std::vector<std::string> FileToPlay::get_left_out_tracks_arr_str_for_info() const {
  std::vector<std::string> lines;
  const Mov_Demuxer& d = mov_demuxer;
  // A single video track skips the loop altogether. Tracks are indexed from 0 but named from 1.
  for (uint32_t k = 0; d.nb_video_tracks > 1 && k < d.nb_video_tracks; ++k) {
    if (k == d.video_track_index) continue;
    // The mask holds one bit per track, and a shift by 64 or more would be undefined, so later
    // tracks are just called "not shown".
    const bool disabled = k < 64 && (d.disabled_video_tracks >> k & 1);
    lines.push_back("Video track " + std::to_string(k + 1) + (disabled ? " : disabled, not shown" : " : not shown"));
  }
  // A null audio_tracks ends the loop at once, whatever nb_audio_tracks claims.
  for (uint32_t k = 0; d.audio_tracks && k < d.nb_audio_tracks; ++k) {
    if (d.audio_tracks[k].track_flags & MOV_AUDIO_TRACK_DISABLED)
      lines.push_back("Audio track " + std::to_string(k + 1) + " : disabled, not played");
  }
  return lines;
}

float FileToPlay::get_video_bitrate_bits_by_s() const { return mov_demuxer_get_avg_byte_rate(&mov_demuxer) * 8.0f; }

std::string FileToPlay::rate_str(uint64_t v, bool in_bits) {
  const char* unit = in_bits ? "bits" : "B";
  const uint64_t n = in_bits ? v : v / 8;
  if (n <= 999) return std::to_string(n) + " " + unit + "/s";
  if (n <= 999999) return format_fixed(double(n) / 1000.0, 2) + " k" + unit + "/s";
  if (n <= 999999999) return format_fixed(double(float(n) / 1000000.0f), 2) + " M" + unit + "/s";
  return format_fixed(double(float(n) / 1e9f), 2) + " G" + unit + "/s";
}

std::string FileToPlay::get_bitrate_str(bool in_bits) const {
  const float v = get_video_bitrate_bits_by_s();
  // A rate beyond 64 bits (a damaged table) is shown as the largest one.
  const uint64_t bits = !(v > 0.0f) ? 0 : v >= 1.8446744e19f ? UINT64_MAX : static_cast<uint64_t>(v);
  return rate_str(bits, in_bits);
}

std::string FileToPlay::get_gpu_bandwidth_str(bool in_bits) const {
  const HapCodecRow* row = find_codec(mov_demuxer.codec);
  if (!row) return "Unknown codec";
  // Counts whole 4x4 blocks. A 1920 x 1080 HAP picture has 480 * 270 = 129600 of them, at 8 bytes
  // each 8294400 bits a frame, so 30 frames a second read "248.83 Mbits/s". The rate comes from
  // get_fps_float_src_file, not from get_fps_float.
  const uint64_t blocks = uint64_t{get_width_multiple_4() / 4} * (get_height_multiple_4() / 4);
  const float bits_per_frame = static_cast<float>(blocks * row->block_bytes * 8);
  const float v = bits_per_frame * get_fps_float_src_file();
  // The negated comparison also sends a NaN to 0. The upper bound is 2^64 as a float; from there
  // on the cast would be undefined.
  const uint64_t bits = !(v > 0.0f) ? 0 : v >= 1.8446744e19f ? UINT64_MAX : static_cast<uint64_t>(v);
  return rate_str(bits, in_bits);
}

// The flag changes both the divisors and the unit names: 1500000 reads "1.50 MB" or, with 1024
// units, "1.43 MiB".
std::string FileToPlay::size_str(uint64_t s, bool units_1024) {
  if (units_1024) {
    if (s < 1024) return std::to_string(s) + " Bytes";
    if (s <= 1048575) return format_fixed(double(s) / 1024.0, 2) + " kiB";
    if (s <= 1073741823) return format_fixed(double(float(s) / 1048576.0f), 2) + " MiB";
    return format_fixed(double(float(s) / 1073741824.0f), 2) + " GiB";
  }
  if (s <= 999) return std::to_string(s) + " Bytes";
  if (s <= 999999) return format_fixed(double(s) / 1000.0, 2) + " kB";
  if (s <= 999999999) return format_fixed(double(float(s) / 1e6f), 2) + " MB";
  return format_fixed(double(float(s) / 1e9f), 2) + " GB";
}

std::string FileToPlay::get_filesize_str(bool units_1024) const { return size_str(mov_demuxer.filesize, units_1024); }

// A movie without timecode data starts at frame 0.
uint32_t FileToPlay::get_timecode_offset() const {
  return mov_demuxer.tc_data.is_set ? mov_demuxer.tc_data.start_frame : 0;
}

bool FileToPlay::is_drop_frame_tc() const { return mov_demuxer.tc_data.is_set && (mov_demuxer.tc_data.flags & 0x1); }

// Turns a frame number into hours, minutes, seconds and frames. Drop-frame leaves out numbers, not
// pictures, so the skipped numbers are added to the count first, and the plain division by the
// whole rate follows. At 30000/1001, frame 1800 becomes 1802 and reads 00;01;00;02.
std::string FileToPlay::start_tc_str(uint32_t offset, PelRational fps, bool drop_frame) {
  const uint64_t num = fps.num, den = fps.den;
  int64_t rate;
  if (den == 1) {
    rate = int64_t(num);
  } else if (den == 1001 && (num == 60000 || num == 30000 || num == 24000)) {
    rate = int64_t(num / 1000);
  } else {
    rate = den == 0 ? 0 : round_away(double(num) / double(den));
  }
  // A rate of 0 (a damaged header) has no frames to count: everything reads as 0.
  if (rate <= 0) rate = 1;

  double f = double(rate);
  int64_t dropped = 0;  // frames dropped per minute
  if (drop_frame && den != 0) {
    // Drop-frame counts in real time, so the true rate replaces the whole one: 30000/1001 gives
    // about 29.97, and 0.066666 of that rounds to 2 numbers a minute.
    f = double(num) / double(den);
    dropped = round_away(0.066666 * f);
  }
  const int64_t per_day = std::max<int64_t>(1, round_away(f * 60 * 60 * 24));
  // Start frames wrap after a day's worth: at 25 frames a second, 2160000 is back at 00:00:00:00.
  // The minimum of 1 above keeps the divisor from being zero.
  int64_t frames = int64_t(offset) % per_day;
  if (drop_frame && dropped > 0) {
    const int64_t per_10min = std::max<int64_t>(1, round_away(f * 600));
    const int64_t q = frames / per_10min, r = frames % per_10min;
    // Nine of every ten minutes skip numbers. At 30000/1001 ten minutes hold 17982 frames, so
    // frame 17982 gains 18 and reads 00;10;00;00.
    frames += 9 * dropped * q;
    const int64_t per_min = round_away(f) * 60 - dropped;
    // The first minute of each ten keeps its numbers, which is why `dropped` is taken off before
    // dividing by the 1798 frames of a shortened minute: 1799 gains nothing and reads 00;00;59;29,
    // and 1800 is the first to gain 2.
    if (r > dropped && per_min > 0) frames += dropped * ((r - dropped) / per_min);
  }
  const int64_t seconds = frames / rate;
  const int64_t ff = frames % rate;
  const int64_t hh = seconds / 3600, mm = (seconds / 60) % 60, ss = seconds % 60;
  const char* sep = drop_frame ? ";" : ":";
  return pad2(hh) + sep + pad2(mm) + sep + pad2(ss) + sep + pad2(ff);
}

std::string FileToPlay::get_str_start_tc() const {
  return start_tc_str(get_timecode_offset(), get_fps_rat(), is_drop_frame_tc());
}

// Building a std::string from a null pointer is undefined, so a missing path becomes an empty
// text.
std::string FileToPlay::get_filepath() const { return mov_demuxer.filepath ? mov_demuxer.filepath : ""; }

std::string FileToPlay::get_basename() const { return std::filesystem::path(get_filepath()).filename().string(); }

// Only the last extension goes: "clip.v2.mov" gives "clip.v2".
std::string FileToPlay::get_basename_no_ext() const { return std::filesystem::path(get_filepath()).stem().string(); }

std::vector<std::string> FileToPlay::get_mov_parser_warning() const {
  std::vector<std::string> out;
  // The flags are tested one by one, so a file can collect several warnings.
  if (mov_demuxer.video_seek_table_result_flags & MOV_SEEK_TABLE_INVALID_DURATION)
    out.push_back("File contains frame(s) with invalid duration");
  if (mov_demuxer.video_seek_table_result_flags & MOV_SEEK_TABLE_TRUNCATED_FILE) out.push_back("Incomplete mov file");
  // One track is the shown one, so the number ignored is one less: two tracks get the singular
  // text, three give "2 video tracks ignored".
  if (mov_demuxer.nb_video_tracks == 2) out.push_back("1 video track ignored");
  if (mov_demuxer.nb_video_tracks > 2) out.push_back(std::to_string(mov_demuxer.nb_video_tracks - 1) + " video tracks ignored");
  if (mov_demuxer.edit_list_flags & MOV_EDITS_RATE_UNSUPPORTED)
    out.push_back("Edit list with a media rate other than 1 ignored : the whole media is played");
  return out;
}
