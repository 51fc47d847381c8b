/*
 * Builds a column of controls per channel and feeds the meters from a ring of samples. On each
 * timer tick act_timer_refresh takes the largest amplitude of each plane into the channel's
 * descriptor, frees the samples and calls refresh_meters, which draws the bars and sets the clip
 * lamps. set_channel_layout decides which channels are enabled and resizes the panel to fit them.
 * Mute is stored in the descriptors but solo only in its buttons, and the mask getters combine the
 * two when asked.
 */
#include "app/audio/panel_audio_meter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/audio/audio_channel_names.h"
#include "app/audio/view_audio_meter_red_clip.h"
#include "app/audio/view_gpu_audio_meters.h"
#include "platform/ui/layer.h"
#include "platform/ui/notification_center.h"
#include "playback/sound/audio_planar_ring_buffer.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

struct ScaleMark {
  const char* text;
  double level;
};
// Each level is (dB + 48) / 48, the same scale as peak_lin_to_log, so that marks and bars line up:
// -6 gives 42 / 48 = 0.875.
constexpr ScaleMark kScale[9] = {{"0", 1},      {"-6", 0.875},  {"-12", 0.75},  {"-18", 0.625}, {"-24", 0.5},
                                 {"-30", 0.375}, {"-36", 0.25}, {"-42", 0.125}, {"-48", 0}};

// Channel count of a layout; above 7.1 prints the engine's line and counts 0.
uint32_t channel_count_or_zero(AudioLayout layout) {
  if (auto n = audio_panel_channel_count(layout)) return *n;
  std::printf("ERR : Unknown audio channel layout : %u\n", layout);
  std::fflush(stdout);
  return 0;
}

// Left edge of a channel's 20 point wide controls: channel 0 is at 55 and channel 7 at 293.
double meter_x(uint32_t k) { return 55.0 + 34.0 * k; }

}  // namespace

PanelAudioMeter::PanelAudioMeter() : Window(ui::Size{144, 500}) {}

// The timer's callback captures this, so it must not fire once destruction has begun.
PanelAudioMeter::~PanelAudioMeter() { timer_refresh_.stop(); }

std::unique_ptr<PanelAudioMeter> PanelAudioMeter::init_panel() {
  std::unique_ptr<PanelAudioMeter> panel(new PanelAudioMeter());
  if (!panel->build()) {
    toolkit::log_console("Fail to create metal renderer");
    return nullptr;
  }
  return panel;
}

bool PanelAudioMeter::build() {
  set_panel(true);
  set_resizable(true);
  set_content_frame({150, 150, 144, 500});
  ui::View* content = content_view();
  content->layer().set_background_color(toolkit::palette::kTransportBackground);

  for (size_t i = 0; i < lab_db_.size(); ++i) {
    lab_db_[i] = new toolkit::ViewLabel({0, 0, 35, 16}, kScale[i].text, 5);
    lab_db_[i]->set_alignment_to_right();
    content->add_subview(lab_db_[i]);
  }
  // The names are indexed up to kMaxMeters without a check, so the 7.1 layout has to supply that
  // many.
  const std::vector<std::string> names = meter_channel_names(AUDIO_LAYOUT_7_1);
  for (uint32_t k = 0; k < kMaxMeters; ++k) {
    lab_channels_[k] = new toolkit::ViewLabel({0, 0, 29, 16}, names[k], 5);
    lab_channels_[k]->set_alignment_to_center();
    content->add_subview(lab_channels_[k]);
    btn_solo_[k] = ViewBtnMuteSolo::init_solo_with_frame({0, 0, 20, 14}, k);
    btn_solo_[k]->set_delegate_view(this);
    content->add_subview(btn_solo_[k]);
    btn_mute_[k] = ViewBtnMuteSolo::init_mute_with_frame({0, 0, 20, 14}, k);
    btn_mute_[k]->set_delegate_view(this);
    content->add_subview(btn_mute_[k]);
    red_clip_[k] = new ViewAudioMeterRedClip({0, 0, 20, 10});
    content->add_subview(red_clip_[k]);
  }
  gpu_view_ = new ViewGpuAudioMeters({0, 0, 30, 40});
  content->add_subview(gpu_view_);
  // The renderer needs the GPU view, and resize_window below needs the renderer, which fixes this
  // order.
  renderer_ = RendererAudioMeters::init_with_view(*gpu_view_);
  if (renderer_->error()) return false;
  resize_window();
  set_channel_layout(AUDIO_LAYOUT_STEREO, 0);
  return true;
}

// A set bit k in the mask disables channel k, which still keeps its column. For 5.1 with mask 4,
// six columns show and channel 2 is disabled. An unknown layout counts as zero channels, so all
// columns are hidden. Mute flags and peaks carry over.
void PanelAudioMeter::set_channel_layout(AudioLayout layout, uint64_t disable_mask) {
  const uint32_t count = channel_count_or_zero(layout);
  layout_channel_count_ = count;
  layout_ = layout;
  for (uint32_t k = 0; k < kMaxMeters; ++k)
    descriptors_[k].is_enabled = k < count && ((disable_mask >> k) & 1) == 0;
  refresh_ui_for_layout();
  refresh_meters();
}

// Null is accepted and makes the ticks do nothing. The pointer is kept, so a ring must outlive its
// use by the timer.
void PanelAudioMeter::set_src_peak_buf(AudioPlanarRingBuffer* ring) { src_peak_ring_buffer_ = ring; }

void PanelAudioMeter::start_timer_refresh() {
  timer_refresh_.stop();
  // Peaks held from an earlier run would otherwise show until their hold ran out.
  clear_peak_meter();
  timer_refresh_.start_repeating(0.04, [this] { act_timer_refresh(); });
}

// Redraws after clearing, so the bars drop to zero; invalidate_timer_refresh leaves the last
// picture standing.
void PanelAudioMeter::stop_refresh_meters() {
  timer_refresh_.stop();
  clear_peak_meter();
  refresh_meters();
}

void PanelAudioMeter::invalidate_timer_refresh() { timer_refresh_.stop(); }

void PanelAudioMeter::clear_peak_meter() {
  for (auto& d : descriptors_) d.clear_peak();
}

bool PanelAudioMeter::is_in_solo_mode() const {
  for (uint32_t k = 0; k < layout_channel_count_ && k < kMaxMeters; ++k)
    if (btn_solo_[k]->is_enabled_and_checked()) return true;
  return false;
}

// Mute wins over solo: a channel that is both stays silent. In plain stereo with channel 0 soloed,
// bits 1 to 7 are set, giving 0xFE.
uint64_t PanelAudioMeter::get_mute_output_channels() const {
  const bool solo = is_in_solo_mode();
  uint64_t mask = 0;
  for (uint32_t k = 0; k < kMaxMeters; ++k) {
    const PanelAudioMeterTrackDescriptor& d = descriptors_[k];
    if (!d.is_enabled || d.is_muted || (solo && !btn_solo_[k]->is_enabled_and_checked())) mask |= uint64_t{1} << k;
  }
  return mask;
}

// Solo is left out on purpose of this mask, so channels silenced by another's solo still count as
// needing a peak. The same stereo case gives 0xFC.
uint64_t PanelAudioMeter::get_no_need_peak_channels() const {
  uint64_t mask = 0;
  for (uint32_t k = 0; k < kMaxMeters; ++k)
    if (!descriptors_[k].is_enabled || descriptors_[k].is_muted) mask |= uint64_t{1} << k;
  return mask;
}

void PanelAudioMeter::viewBtnMuteChanged(uint32_t channel) {
  if (channel >= layout_channel_count_) {
    toolkit::log_console(toolkit::format_text("Warning, invalid mute channel index : %d", int(channel)));
    return;
  }
  // Stored before the post, so an observer that reads the masks in answer gets the new state.
  descriptors_[channel].is_muted = btn_mute_[channel]->is_enabled_and_checked();
  ui::NotificationCenter::default_center().post(kAudioMonitorMuteSoloChanged);
  refresh_meters();
}

void PanelAudioMeter::viewBtnSoloChanged(uint32_t channel) {
  if (channel >= layout_channel_count_) {
    toolkit::log_console(toolkit::format_text("Warning, invalid solo channel index : %d", int(channel)));
    return;
  }
  // No state to store and nothing to redraw, because the masks read the solo buttons directly and
  // the meters do not depend on them.
  ui::NotificationCenter::default_center().post(kAudioMonitorMuteSoloChanged);
}

void PanelAudioMeter::act_timer_refresh() {
  AudioPlanarRingBuffer* ring = src_peak_ring_buffer_;
  if (!ring) return;
  // The mixer makes the ring's planes when its output opens, which may be after the ring
  // was handed over: read as many as it has now.
  plane_ptrs_.assign(ring->nb_planes, nullptr);
  uint32_t n = 0;
  if (!plane_ptrs_.empty()) audio_planar_ring_buffer_read_ptrs(ring, &n, plane_ptrs_.data());
  // Without new samples the descriptors are not updated, so held peaks do not age.
  if (n == 0) return;
  const size_t planes = std::min<size_t>(plane_ptrs_.size(), kMaxMeters);
  for (size_t k = 0; k < planes; ++k) {
    const float* p = static_cast<const float*>(plane_ptrs_[k]);
    float peak = 0;
    // A NaN sample is passed over, since std::max keeps peak when the comparison is false.
    for (uint32_t i = 0; i < n; ++i) peak = std::max(peak, std::fabs(p[i]));
    descriptors_[k].set_new_peak_lin(peak);
  }
  // Comes after the scan because it hands the samples back for overwriting.
  audio_planar_ring_buffer_advance_read(ring, n);
  refresh_meters();
}

void PanelAudioMeter::refresh_meters() {
  if (renderer_) renderer_->draw_metal(descriptors_);
  // The lamp follows the held peak, so it stays lit for the hold time after a clip.
  for (uint32_t k = 0; k < kMaxMeters; ++k) red_clip_[k]->set_red_clip_state(descriptors_[k].need_red_clip());
}

void PanelAudioMeter::refresh_ui_for_layout() {
  const std::vector<std::string> names = meter_channel_names(layout_);
  for (size_t k = 0; k < names.size() && k < kMaxMeters; ++k) lab_channels_[k]->set_text(names[k]);
  // Set before resize_window, which derives positions and visibility from it.
  nb_channel_display_ = channel_count_or_zero(layout_);
  for (uint32_t k = 0; k < kMaxMeters; ++k) {
    const bool enabled = descriptors_[k].is_enabled;
    btn_solo_[k]->set_enable_state(enabled);
    btn_mute_[k]->set_enable_state(enabled);
    red_clip_[k]->set_enabled_state(enabled);
    const bool hidden = k >= nb_channel_display_;
    btn_solo_[k]->set_hidden(hidden);
    btn_mute_[k]->set_hidden(hidden);
    red_clip_[k]->set_hidden(hidden);
  }
  // Minimum and maximum width are both set to this, so the user can change only the height. Two
  // channels give 144 and six give 280.
  const double wc = 34.0 * double(nb_channel_display_) + 76.0;
  set_content_min_size({wc, 200});
  set_content_max_size({wc, 4000});
  set_content_size({wc, content_size().height});
  content_view()->set_needs_display();
  resize_window();
}

void PanelAudioMeter::resize_window() {
  const double h = content_size().height;
  // Height of the meters, which start at y = 44. At a window height of 500 it is 387, so they end
  // at 431, with the clip lamps at 434 and the names at 464.
  const double m = h - 113;
  for (uint32_t k = 0; k < kMaxMeters; ++k) {
    const double x = meter_x(k);
    const bool hidden = k >= nb_channel_display_;
    lab_channels_[k]->set_frame({x - 4.5, h - 36, 29, 16});
    btn_solo_[k]->set_frame({x, 27, 20, 14});
    btn_mute_[k]->set_frame({x, 10, 20, 14});
    red_clip_[k]->set_frame({x, 44 + m + 3, 20, 10});
    lab_channels_[k]->set_hidden(hidden);
    btn_solo_[k]->set_hidden(hidden);
    btn_mute_[k]->set_hidden(hidden);
  }
  // Subtracting half the label height centres the text on its mark: at that height the 0 dB label
  // starts at 423 and its middle is at 431.
  for (size_t i = 0; i < lab_db_.size(); ++i) lab_db_[i]->set_frame({0, kScale[i].level * m + 44 - 8, 35, 16});
  gpu_view_->set_frame({40, 44, 34.0 * double(nb_channel_display_) + 16, std::max(m, 0.0)});
  gpu_view_->resize_view();
  renderer_->refresh_vertex_for_num_channels(nb_channel_display_);
  refresh_meters();
}

}  // namespace pelmo::app
