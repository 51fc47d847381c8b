/*
 * One volume fraction and one mute flag drive the button, slider and label. A click or slider move
 * changes these fields first, then calls refresh_btn_lab() to show them and perform_action() to
 * report them. Setting the volume from code changes just the stored fraction, so the caller must
 * follow with refresh_btn_lab() to show it and perform_action() to report it.
 */
#include "toolkit/controls/view_volume_controls.h"

#include <cmath>

#include "toolkit/controls/volume_law.h"

namespace pelmo::toolkit {

ViewVolumeControls::ViewVolumeControls(ui::Rect frame) : ui::View(frame) {
  const double w = bounds().width;
  const double h = bounds().height;
  auto button = ViewBtnImage::init_two_state_btn({0, std::round((h - 32) / 2), 32, 32},
                                                 "SOUND_mute.png", "VOLUME_plus.png", true);
  if (button) {
    ui_btn_mute = button.release();
    ui_btn_mute->set_macos_tooltip("Mute/Unmute sound output");
    ui_btn_mute->set_accessible_on_state(0);  // its first picture shows the sound muted
    ui_btn_mute->set_selector_action(&ViewVolumeControls::act_btn_mute, this);
    add_subview(ui_btn_mute);
  }
  ui_slider_volume = ViewSlider::create({37, std::round((h - 11) / 2), 85, 11}, 0, 150, 100);
  if (ui_slider_volume) {
    ui_slider_volume->set_selector_action(&ViewVolumeControls::act_slider_volume, this);
    ui_slider_volume->set_accessible_name("Volume");
    add_subview(ui_slider_volume);
  }
  ui_label_percent_son = new ViewLabel({127, std::round((h - 15) / 2), w - 127, 15}, "100%", 3);
  ui_label_percent_son->set_delegate_view(this);
  add_subview(ui_label_percent_son);
  refresh_btn_lab();
}

void ViewVolumeControls::set_enable_state(bool enabled) {
  if (enabled == is_enabled) return;
  is_enabled = enabled;
  if (ui_btn_mute) ui_btn_mute->set_enabled_state(enabled);
  if (ui_slider_volume) ui_slider_volume->set_enabled_state(enabled);
  ui_label_percent_son->set_hidden(!enabled);
}

void ViewVolumeControls::set_percent_volume(float fraction) {
  percent_volume = volume_law::clamp_volume(fraction);
}

void ViewVolumeControls::refresh_btn_lab() {
  if (ui_slider_volume) {
    // Muted, a screen reader hears the slider at 0, the value that mutes.
    ui_slider_volume->set_reads_minimum(is_mute);
    // The stored volume goes to the slider even while muted; the mute itself shows through the
    // colour, the button picture and the label.
    ui_slider_volume->set_current_val(volume_law::percent_of(percent_volume));
    if (is_mute)
      ui_slider_volume->set_progress_color_disable();
    else
      ui_slider_volume->set_progress_color_enable();
  }
  if (ui_btn_mute) ui_btn_mute->set_state_num(is_mute ? 0 : 1);
  ui_label_percent_son->set_text(volume_law::label_text(percent_volume, is_mute));
}

void ViewVolumeControls::act_btn_mute() {
  is_mute = !is_mute;
  refresh_btn_lab();
  perform_action();
}

void ViewVolumeControls::act_slider_volume() {
  // Without a slider the value counts as 100, so the call unmutes at full volume. A slider value
  // of 120 stores 1.2, which is reported as about +4.75 dB.
  const std::int64_t v = ui_slider_volume ? ui_slider_volume->get_value() : 100;
  if (v != 0) {
    is_mute = false;
    set_percent_volume(static_cast<float>(v) / 100.0f);
  } else {
    // percent_volume is left untouched here: storing 0 would leave act_btn_mute() no earlier
    // volume to bring back.
    is_mute = true;
  }
  refresh_btn_lab();
  perform_action();
}

void ViewVolumeControls::reset_volume() {
  is_mute = false;
  percent_volume = 1.0f;
  refresh_btn_lab();
  perform_action();
}

void ViewVolumeControls::perform_action() {
  // The delegate is held weakly and may be absent; the control then still works and shows its
  // state, with nobody told.
  auto* d = delegateView.get();
  if (!d) return;
  if (is_mute)
    d->viewVolumeMuted();
  else
    d->viewVolumeGainChanged(volume_law::gain_db(percent_volume));
}

void ViewVolumeControls::ViewLabel_Clic(long, std::uint64_t modifiers) {
  if (modifiers & ui::kModOption) reset_volume();
}

}  // namespace pelmo::toolkit
