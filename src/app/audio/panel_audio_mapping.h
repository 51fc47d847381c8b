// The floating panel in which the user routes every channel of every sound source of the
// open movie (its embedded tracks and external WAV files) onto the output layout: a combo
// box of layouts, a header of channel names and a scrolling list of track rows, onto which
// WAV files can be dropped at a position shown by an insertion bar. It keeps no sound
// state: changes go into the tracks and are reported to the delegate.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/audio/view_track_audio_map.h"
#include "app/shell/notification_names.h"
#include "platform/ui/notification_center.h"
#include "platform/ui/window.h"
#include "playback/audio/all_audio_src_tracks.h"
#include "toolkit/menus/sub_menu_presenter.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/menus/view_items_sub_menu.h"

namespace pelmo::toolkit {
class ViewBarInsertScroll;
class ViewSimpleScroll;
}  // namespace pelmo::toolkit

namespace pelmo::app {

class ViewTrackMapName;

class PanelAudioMapDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void PanelAudioMap_LayoutChange(uint32_t layout) = 0;
  virtual void PanelAudioMap_DeleteTrack(uint32_t row_index) = 0;
  virtual void PanelAudioMap_MappingChange() = 0;
  virtual void PanelAudioMap_DropFiles(const std::vector<std::string>& paths, int64_t at_index) = 0;
};

class PanelAudioMapping : public ui::Window,
                          public toolkit::ViewCombobox2Delegate,
                          public toolkit::ViewItemsSubMenuDelegate,
                          public ViewAudioMapDelegate {
 public:
  // Hidden, 600 x 300 points of content, floating.
  static std::unique_ptr<PanelAudioMapping> init_panel();
  ~PanelAudioMapping() override;

  void set_all_audio_tracks(const AllAudioSrcTracks& tracks);
  void set_layout(AudioLayout layout);
  AudioLayout get_layout_out_from_combobox() const;
  void refresh_change_layout();
  void resize_window();
  void register_notifications();
  void unregister_notifications();
  void act_notif_app_become_activ();
  void act_notif_app_become_inactiv();

  // Drops, location in window coordinates.
  int64_t get_insert_index_from_pos(ui::Point window_point) const;
  void set_pos_insert_scroll_bar_from_index(int64_t index);
  void set_pos_insert_scroll_bar(double y);
  void dragging_updated(const ui::FileDrag& drag);
  bool perform_drag_operation(const ui::FileDrag& drag);
  void dragging_exited();

  void set_delegate_view(PanelAudioMapDelegate* d) { delegate_view_ = d; }
  bool allow_hide_embed_audio_tracks() const { return allow_hide_embed_audio_tracks_; }
  void set_allow_hide_embed_audio_tracks(bool on) { allow_hide_embed_audio_tracks_ = on; }
  toolkit::ViewCombobox2* ui_combo_out_layout() const { return combo_out_layout_; }
  ViewTrackMapName* ui_track_name() const { return track_name_; }
  const std::vector<ViewTrackAudioMap*>& arr_track_view() const { return track_views_; }
  toolkit::ViewSimpleScroll* scroll_view_tracks() const { return scroll_tracks_; }
  toolkit::ViewItemsSubMenu* ui_tmp_view_items_submenu() const { return presenter_.ui_tmp_view_items_submenu(); }
  toolkit::ViewBarInsertScroll* ui_insert_scroll() const { return insert_scroll_; }
  double origin_y_first_insert_wav() const { return origin_y_first_insert_wav_; }
  double origin_y_last_insert_wav() const { return origin_y_last_insert_wav_; }
  int64_t nb_embeded_tracks() const { return nb_embeded_tracks_; }

  // ViewCombobox2Delegate
  void ViewCombobox2_Clic(long tag_view, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) override;
  void ViewCombobox2_ValueChanged(long tag_view) override;
  // ViewItemsSubMenuDelegate
  void viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t data_src_tag) override;
  void viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) override;
  // ViewAudioMapDelegate
  void ViewAudioMap_DeleteTrack(uint32_t row_index) override;
  void ViewAudioMap_MappingChange() override;

 private:
  class DropView;
  PanelAudioMapping();
  void build();

  bool allow_hide_embed_audio_tracks_ = false;
  toolkit::WeakDelegate<PanelAudioMapDelegate> delegate_view_;
  DropView* root_ = nullptr;  // fills the content view and takes the file drags
  toolkit::ViewCombobox2* combo_out_layout_ = nullptr;
  ViewTrackMapName* track_name_ = nullptr;
  std::vector<ViewTrackAudioMap*> track_views_;
  toolkit::ViewSimpleScroll* scroll_tracks_ = nullptr;
  toolkit::SubMenuPresenter presenter_;
  toolkit::ViewBarInsertScroll* insert_scroll_ = nullptr;
  double origin_y_first_insert_wav_ = 0;
  double origin_y_last_insert_wav_ = 0;
  int64_t nb_embeded_tracks_ = 0;
  ui::NotificationRegistration reg_active_, reg_inactive_;
};

}  // namespace pelmo::app
