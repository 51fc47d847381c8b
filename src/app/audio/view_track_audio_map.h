// One row of the mapping panel: a sound source track with its delete button, a link to its
// file, its track number in the movie (not for WAV files) and one routing line per source
// channel. Routing changes go straight into the track, then up to the delegate.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "app/audio/view_track_audio_channel_map.h"
#include "platform/ui/view.h"
#include "playback/audio/audio_src_track.h"

namespace pelmo::toolkit {
class ViewBtnImage;
class ViewFileLink2;
class ViewLabel;
}  // namespace pelmo::toolkit

namespace pelmo::app {

class ViewAudioMapDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void ViewAudioMap_DeleteTrack(uint32_t row_index) = 0;
  virtual void ViewAudioMap_MappingChange() = 0;
};

class ViewTrackAudioMap : public ui::View, public ViewAudioChannelMapDelegate {
 public:
  // The row of `track`, 100 x 40 points; null (logged) for a track without channels.
  static ViewTrackAudioMap* init_with_src_track(std::shared_ptr<AudioSrcTrack> track);

  // 40 points per source channel.
  double get_height() const;
  void set_new_layout(AudioLayout layout);
  void set_visible_index(uint32_t index);
  void refresh_bg_color();
  void hide_delete_btn();
  // The toggles show the track's routing again (guessing the layout changes it from outside).
  void refresh_mapping_from_track();
  void act_btn_delete();
  void resize_view();

  void set_delegate_view(ViewAudioMapDelegate* d) { delegate_view_ = d; }
  uint32_t visible_track_index() const { return visible_track_index_; }
  toolkit::ViewBtnImage* ui_btn_delete() const { return btn_delete_; }
  toolkit::ViewFileLink2* ui_src_file_link() const { return src_file_link_; }
  toolkit::ViewLabel* ui_lab_track_num() const { return lab_track_num_; }
  const std::vector<ViewTrackAudioChannelMap*>& arr_view_channels() const { return view_channels_; }
  const std::shared_ptr<AudioSrcTrack>& src_track() const { return src_track_; }

  // ViewAudioChannelMapDelegate
  void ViewAudioChannelMap_Channel(uint32_t channel, uint64_t mapping_change) override;

 private:
  explicit ViewTrackAudioMap(std::shared_ptr<AudioSrcTrack> track);

  uint32_t visible_track_index_ = 0;
  toolkit::WeakDelegate<ViewAudioMapDelegate> delegate_view_;
  toolkit::ViewBtnImage* btn_delete_ = nullptr;
  toolkit::ViewFileLink2* src_file_link_ = nullptr;
  toolkit::ViewLabel* lab_track_num_ = nullptr;
  std::vector<ViewTrackAudioChannelMap*> view_channels_;
  std::shared_ptr<AudioSrcTrack> src_track_;
};

}  // namespace pelmo::app
