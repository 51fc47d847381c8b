// ViewInformation: the translucent overlay of the player window that lists what the open
// movie is: file and size, picture size and whether it is a multiple of 4, crop box
// metadata, duration, rate, start timecode, codec and chunks, alpha, bitrate and GPU
// bandwidth, and the embedded and external sound tracks. The texts of the values come
// from the open file and the track set; the panel arranges them in lines, in the units
// its three flags choose.
#pragma once

#include <vector>

#include "platform/ui/view.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "playback/file/file_to_play.h"
#include "toolkit/text/view_file_link2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {

class ViewInformation : public ui::View {
 public:
  explicit ViewInformation(ui::Rect frame);

  // Bits (true) or bytes per second; binary (kiB, MiB) or decimal (kB, MB) file sizes.
  // Shown at the next refresh.
  bool ui_bitrate_unit_bits() const { return ui_bitrate_unit_bits_; }
  void set_ui_bitrate_unit_bits(bool on) { ui_bitrate_unit_bits_ = on; }
  bool ui_bandwidth_gpu_unit_bits() const { return ui_bandwidth_gpu_unit_bits_; }
  void set_ui_bandwidth_gpu_unit_bits(bool on) { ui_bandwidth_gpu_unit_bits_ = on; }
  bool ui_filesize_unit_ki() const { return ui_filesize_unit_ki_; }
  void set_ui_filesize_unit_ki(bool on) { ui_filesize_unit_ki_ = on; }

  // Writes every line for the movie and its sound tracks and lays them out; no movie
  // clears the panel. No track set shows no sound lines.
  void set_information_from_file(const FileToPlay* file, const AllAudioSrcTracks* tracks);
  void clear_information();
  void delete_view_crop_box();
  void delete_view_display();
  void delete_view_left_out();
  void delete_view_audio();
  void resize_view();

  toolkit::ViewLabel* ui_lab_title = nullptr;
  toolkit::ViewFileLink2* ui_src_video_file = nullptr;
  toolkit::ViewLabel* ui_filesize = nullptr;
  toolkit::ViewLabel* ui_lab_title_video_information = nullptr;
  toolkit::ViewLabel* ui_res = nullptr;
  toolkit::ViewLabel* ui_multiple_4 = nullptr;
  std::vector<toolkit::ViewLabel*> ui_arr_view_crop_box;
  // Pixel aspect, rotation and display size lines, for movies that have them.
  std::vector<toolkit::ViewLabel*> ui_arr_view_display;
  toolkit::ViewLabel* ui_duration = nullptr;
  toolkit::ViewLabel* ui_fps = nullptr;
  toolkit::ViewLabel* ui_timecode = nullptr;
  toolkit::ViewLabel* ui_codec = nullptr;
  toolkit::ViewLabel* ui_alpha = nullptr;
  toolkit::ViewLabel* ui_bitrate = nullptr;
  toolkit::ViewLabel* ui_bitrate_gpu = nullptr;
  // The tracks of the movie that are not shown or played, after the video lines.
  std::vector<toolkit::ViewLabel*> ui_arr_view_left_out;
  toolkit::ViewLabel* ui_lab_title_audio_embeded = nullptr;
  std::vector<toolkit::ViewLabel*> ui_arr_audio_view_embeded;
  toolkit::ViewLabel* ui_lab_title_audio_external = nullptr;
  // File links and description labels, in pairs.
  std::vector<ui::View*> ui_arr_audio_view_external;

 private:
  toolkit::ViewLabel* add_label(const std::string& text, unsigned type);
  void set_audio_information(const AllAudioSrcTracks& tracks);

  bool ui_bitrate_unit_bits_ = true;
  bool ui_bandwidth_gpu_unit_bits_ = true;
  bool ui_filesize_unit_ki_ = true;
};

}  // namespace pelmo::app
