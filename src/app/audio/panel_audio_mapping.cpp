/*
 * Shows one row per audio track under a layout combo box and turns what the user does into
 * delegate calls. set_all_audio_tracks makes or reuses the rows, refresh_change_layout then pushes
 * the combo box's layout to the header and rows and reports it, and resize_window gives the rows
 * their final places. A file drag enters through DropView, becomes a row index that places the
 * insertion bar, and on the drop goes to the delegate with the paths. The drag code relies on y
 * positions stored while the rows are built, so both spacings must stay equal.
 */
#include "app/audio/panel_audio_mapping.h"

#include <unordered_map>

#include "app/audio/view_track_map_name.h"
#include "platform/ui/layer.h"
#include "toolkit/containers/view_bar_insert_scroll.h"
#include "toolkit/containers/view_simple_scroll.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"

namespace pelmo::app {
namespace {

constexpr long kComboTagLayout = 1;

// Combo index -> AudioLayout, and back.
constexpr AudioLayout kLayoutOfIndex[5] = {AUDIO_LAYOUT_MONO, AUDIO_LAYOUT_STEREO, AUDIO_LAYOUT_DUAL_STEREO,
                                           AUDIO_LAYOUT_5_1, AUDIO_LAYOUT_7_1};
// The enum's order differs from the combo box's: value 2 sits at index 3 and value 3 at index 2.
// The two tables must stay inverses, or set_layout would select an entry that reads back as
// another layout.
constexpr int64_t kIndexOfLayout[5] = {0, 1, 3, 2, 4};

}  // namespace

// The panel's whole content: a plain view that takes file drags and hands them to the panel.
class PanelAudioMapping::DropView : public ui::View {
 public:
  DropView(ui::Rect frame, PanelAudioMapping& panel) : View(frame), panel_(panel) { set_accepts_file_drops(true); }

 protected:
  void drag_entered(const ui::FileDrag& d) override { panel_.dragging_updated(d); }
  void drag_updated(const ui::FileDrag& d) override { panel_.dragging_updated(d); }
  void drag_exited() override { panel_.dragging_exited(); }
  bool perform_file_drop(const ui::FileDrag& d) override { return panel_.perform_drag_operation(d); }

 private:
  PanelAudioMapping& panel_;
};

PanelAudioMapping::PanelAudioMapping() : Window(ui::Size{600, 300}) {}

// The observers capture this, so they are dropped before the panel's members go.
PanelAudioMapping::~PanelAudioMapping() { unregister_notifications(); }

std::unique_ptr<PanelAudioMapping> PanelAudioMapping::init_panel() {
  // std::make_unique cannot reach the private constructor.
  std::unique_ptr<PanelAudioMapping> panel(new PanelAudioMapping());
  panel->build();
  return panel;
}

void PanelAudioMapping::build() {
  set_panel(true);
  set_resizable(true);
  set_level(ui::WindowLevel::Floating);
  // Tab walks the layout combo box and every channel box; Space opens or presses them.
  set_keyboard_walks_controls(true);
  ui::View* content = content_view();
  content->layer().set_background_color(toolkit::palette::kTransportBackground);
  root_ = new DropView({0, 0, 600, 300}, *this);
  content->add_subview(root_);

  track_name_ = new ViewTrackMapName({0, 0, 600, 20}, AUDIO_LAYOUT_7_1);
  root_->add_subview(track_name_);

  combo_out_layout_ = new toolkit::ViewCombobox2({0, 0, 120, 25});
  combo_out_layout_->datasource()->set_array_str({"Mono", "Stereo", "Dual Stereo", "5.1", "7.1"});
  combo_out_layout_->init_default_val(1);
  combo_out_layout_->set_tag_view(kComboTagLayout);
  combo_out_layout_->set_delegate_view(this);
  root_->add_subview(combo_out_layout_);

  scroll_tracks_ = new toolkit::ViewSimpleScroll({0, 0, 600, 40});
  insert_scroll_ = new toolkit::ViewBarInsertScroll({0, 50, 100, 2});
  insert_scroll_->set_hidden(true);
  // The bar sits in the scrolled content, so its y is in the same coordinates as the row frames
  // and it scrolls along with them.
  scroll_tracks_->ui_content_view()->add_subview(insert_scroll_);
  root_->add_subview(scroll_tracks_);

  // Sets the frames of the views made above, so it has to come after all of them.
  resize_window();
  register_notifications();
}

// Rows follow the order of the tracks. A WAV row is found again by the address of its track, while
// the other rows are made anew. The call ends by reporting the layout to the delegate, so a
// delegate that answered that report by calling back here would recurse.
void PanelAudioMapping::set_all_audio_tracks(const AllAudioSrcTracks& tracks) {
  // The rows of WAV files shown already are kept for their tracks: each file opened gives
  // the panel the whole set again, and a hundred files opened one after the other would
  // otherwise build the rows of every file again each time.
  std::unordered_map<const AudioSrcTrack*, ViewTrackAudioMap*> kept;
  for (auto* row : track_views_) {
    if (row->src_track()->is_external_wav_track())
      kept.emplace(row->src_track().get(), row);
    else
      row->remove_from_superview();
  }
  track_views_.clear();
  origin_y_first_insert_wav_ = 2;
  nb_embeded_tracks_ = 0;
  const AudioLayout layout = tracks.get_out_layout();
  double y = 2;
  uint32_t n = 0;
  ui::View* list = scroll_tracks_->ui_content_view();
  for (const auto& track : tracks.array_tracks()) {
    if (!track || track->is_embeded_hidden()) continue;
    ViewTrackAudioMap* row = nullptr;
    const auto it = kept.find(track.get());
    const bool is_new = it == kept.end();
    if (is_new) {
      row = ViewTrackAudioMap::init_with_src_track(track);
      if (!row) continue;  // a track without channels has no row and no index
    } else {
      row = it->second;
      kept.erase(it);
      row->refresh_mapping_from_track();
    }
    // The index counts rows, not tracks: if the second of three tracks is hidden, the third gets
    // index 1. It equals the row's place in track_views_.
    row->set_visible_index(n);
    row->set_new_layout(layout);
    row->set_delegate_view(this);
    const double h = row->get_height();
    // A provisional frame, of which only the height matters; resize_window at the end sets the
    // real position and width.
    row->set_frame({10, 50, 580, h});
    row->resize_view();
    if (track->is_embedded_track()) {
      ++nb_embeded_tracks_;
      // Ends up as the top of the last embedded row, since y has not moved past it yet. With two
      // embedded rows 40 high, their tops are 2 and 44 and the value stays 44; with none it stays
      // 2.
      origin_y_first_insert_wav_ = y;
      if (!allow_hide_embed_audio_tracks_) row->hide_delete_btn();
    }
    track_views_.push_back(row);
    if (is_new) list->add_subview(row);
    y += h + 2;
    ++n;
  }
  // Reused rows were erased from the map, so those left belong to tracks that are gone or now
  // hidden.
  for (auto& [track, row] : kept) row->remove_from_superview();
  origin_y_last_insert_wav_ = y;
  // The bar goes back on top of the rows.
  const ui::Rect bar = insert_scroll_->frame();
  insert_scroll_->remove_from_superview();
  insert_scroll_ = new toolkit::ViewBarInsertScroll(bar);
  insert_scroll_->set_hidden(true);
  list->add_subview(insert_scroll_);
  scroll_tracks_->set_size_content_view({list->frame().width, y + 2});
  // The combo box has the last word: its layout replaces the one given to the rows in the loop.
  refresh_change_layout();
  resize_window();
}

// Changes the views without telling the delegate, so an owner can call it with no echo. An unknown
// layout is logged and leaves the combo box as it was, but the header and the rows still receive
// it.
void PanelAudioMapping::set_layout(AudioLayout layout) {
  if (layout <= AUDIO_LAYOUT_7_1)
    combo_out_layout_->set_value(kIndexOfLayout[layout]);
  else
    toolkit::log_console(toolkit::format_text("Error unknown layout : %d", int(layout)));
  track_name_->set_layout(layout);
  for (auto* row : track_views_) row->set_new_layout(layout);
}

// An index outside the five entries falls back to 5.1, so callers get a usable layout in every
// case.
AudioLayout PanelAudioMapping::get_layout_out_from_combobox() const {
  const int64_t index = combo_out_layout_->get_value();
  if (index >= 0 && index < 5) return kLayoutOfIndex[index];
  toolkit::log_console("Error unknown layout mapping (default 51)");
  return AUDIO_LAYOUT_5_1;
}

void PanelAudioMapping::refresh_change_layout() {
  const AudioLayout layout = get_layout_out_from_combobox();
  set_layout(layout);
  if (auto* d = delegate_view_.get()) d->PanelAudioMap_LayoutChange(layout);
}

// Window y grows upwards, so the header and the combo box are placed down from h while the list
// fills from 5 to h - 55. At a height of 300 the list spans 5 to 245 and the header starts at 250.
void PanelAudioMapping::resize_window() {
  const ui::Size size = content_size();
  const double w = size.width, h = size.height;
  root_->set_frame({0, 0, w, h});
  track_name_->set_frame({5, h - 50, w - 10, 20});
  track_name_->resize_view();
  const ui::Rect combo = combo_out_layout_->frame();
  combo_out_layout_->set_frame({10, h - 10 - combo.height, combo.width, combo.height});
  combo_out_layout_->resize_content();
  scroll_tracks_->set_frame({5, 5, w - 10, std::max(h - 60, 0.0)});
  scroll_tracks_->resize_view();
  // Starts at 2 and adds a gap of 2, as set_all_audio_tracks does; the stored insertion positions
  // hold only while both agree.
  double y = 2;
  for (auto* row : track_views_) {
    const double rh = row->get_height();
    row->set_frame({0, y, w - 10, rh});
    row->resize_view();
    y += rh + 2;
  }
  ui::View* list = scroll_tracks_->ui_content_view();
  scroll_tracks_->set_size_content_view({w - 10, list->frame().height});
  const ui::Rect bar = insert_scroll_->frame();
  insert_scroll_->set_frame({bar.x, bar.y, w - 10, bar.height});
}

void PanelAudioMapping::register_notifications() {
  // Dropping the old registrations first keeps a second call from leaving each handler attached
  // twice.
  unregister_notifications();
  auto& center = ui::NotificationCenter::default_center();
  reg_active_ = center.add_observer(this, kAppBecomeActiv, [this](const ui::Notification&) { act_notif_app_become_activ(); });
  reg_inactive_ =
      center.add_observer(this, kAppBecomeInactiv, [this](const ui::Notification&) { act_notif_app_become_inactiv(); });
}

void PanelAudioMapping::unregister_notifications() {
  reg_active_.reset();
  reg_inactive_.reset();
}

void PanelAudioMapping::act_notif_app_become_activ() {
  if (is_visible()) {
    set_level(ui::WindowLevel::Floating);
    order_front();
  } else {
    order_out();
  }
}

// Leaves the floating level so that the panel does not stay above the windows of other
// applications; activation raises it again.
void PanelAudioMapping::act_notif_app_become_inactiv() {
  if (!is_visible()) return;
  set_level(ui::WindowLevel::Normal);
  order_front();
}

// ---- layout combo box and its pop-up

void PanelAudioMapping::ViewCombobox2_Clic(long tag_view, const std::shared_ptr<toolkit::DataSourceSubMenu>& data_source) {
  presenter_.open(content_view(), tag_view, data_source, this);
}

// The tag is read at the start and the pop-up closed last, so the view is still there while it is
// used. An unknown tag closes the pop-up too.
void PanelAudioMapping::viewItemsSubMenuClose(toolkit::ViewItemsSubMenu* view, std::size_t index, std::uint64_t) {
  const long tag = view->tag_view();
  if (tag == kComboTagLayout)
    combo_out_layout_->set_value(int64_t(index));
  else
    toolkit::log_console(toolkit::format_text("Unknown combobox : %lu", static_cast<unsigned long>(tag)));
  ViewCombobox2_ValueChanged(tag);
  presenter_.close(view);
}

void PanelAudioMapping::viewItemsSubMenuCancel(toolkit::ViewItemsSubMenu* view) { presenter_.close(view); }

void PanelAudioMapping::ViewCombobox2_ValueChanged(long tag_view) {
  if (tag_view == kComboTagLayout)
    refresh_change_layout();
  else
    toolkit::log_console(toolkit::format_text("Unknown combobox : %lu", static_cast<unsigned long>(tag_view)));
}

// ---- rows

void PanelAudioMapping::ViewAudioMap_DeleteTrack(uint32_t row_index) {
  if (auto* d = delegate_view_.get()) d->PanelAudioMap_DeleteTrack(row_index);
}

void PanelAudioMapping::ViewAudioMap_MappingChange() {
  if (auto* d = delegate_view_.get()) d->PanelAudioMap_MappingChange();
}

// ---- drops

int64_t PanelAudioMapping::get_insert_index_from_pos(ui::Point window_point) const {
  const ui::Rect list = scroll_tracks_->convert_rect_to_window(scroll_tracks_->bounds());
  const double list_top = list.y + list.height;
  if (window_point.y > list_top) return -1;
  // Turns the upward window y into a downward distance from the start of the content. With the
  // list's top at 245, a pointer at 200 and 30 points scrolled away, d is 75.
  const double d = (list_top - window_point.y) + scroll_tracks_->visible_origin().y;
  // Above the last embedded row a drop goes after all the embedded ones, so files cannot land
  // between them; this counts on embedded tracks coming first in the list.
  if (origin_y_first_insert_wav_ > d) return nb_embeded_tracks_;
  // Takes the first row starting below the pointer, so a drop on a row goes after it. With tops at
  // 2, 44 and 86, d = 50 gives 2, and d = 90 finds none and gives -1.
  for (size_t i = 0; i < track_views_.size(); ++i)
    if (track_views_[i]->frame().y > d) return int64_t(i);
  return -1;
}

// Both -1 and an index equal to the row count put the bar below the last row.
void PanelAudioMapping::set_pos_insert_scroll_bar_from_index(int64_t index) {
  const double y = index >= 0 && index < int64_t(track_views_.size()) ? track_views_[size_t(index)]->frame().y
                                                                       : origin_y_last_insert_wav_;
  set_pos_insert_scroll_bar(y);
}

void PanelAudioMapping::set_pos_insert_scroll_bar(double y) {
  const ui::Rect bar = insert_scroll_->frame();
  insert_scroll_->set_frame({bar.x, y, bar.width, bar.height});
  insert_scroll_->set_hidden(false);
}

namespace {
bool inside(ui::Point p, ui::Rect r) { return p.x >= r.x && p.y >= r.y && p.x < r.x + r.width && p.y < r.y + r.height; }
}  // namespace

void PanelAudioMapping::dragging_updated(const ui::FileDrag& drag) {
  // The bounds test needs content coordinates, while get_insert_index_from_pos takes the window
  // point unconverted.
  const ui::Point p = content_view()->convert_from_window(drag.location_in_window);
  if (inside(p, content_view()->bounds()))
    set_pos_insert_scroll_bar_from_index(get_insert_index_from_pos(drag.location_in_window));
  else
    insert_scroll_->set_hidden(true);
}

void PanelAudioMapping::dragging_exited() { insert_scroll_->set_hidden(true); }

bool PanelAudioMapping::perform_drag_operation(const ui::FileDrag& drag) {
  // Hidden before any return, so the bar goes away even when the drop is refused.
  insert_scroll_->set_hidden(true);
  const ui::Point p = content_view()->convert_from_window(drag.location_in_window);
  if (!inside(p, content_view()->bounds())) return false;
  int64_t index = get_insert_index_from_pos(drag.location_in_window);
  // With embedded rows only, the index can equal the row count, such as 2 for two rows; the
  // delegate is given -1 for that.
  if (!(index < int64_t(track_views_.size()))) index = -1;
  if (!drag.paths.empty())
    if (auto* d = delegate_view_.get()) d->PanelAudioMap_DropFiles(drag.paths, index);
  // A drop inside the panel counts as taken even when it has no paths or no delegate is set.
  return true;
}

}  // namespace pelmo::app
