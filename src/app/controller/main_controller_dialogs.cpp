// Panels and dialogs of the main window: the shortcuts, hardware information and
// preferences panels (created once, kept, brought to the front), and the analysis and
// snapshot parameter dialogs (a new sheet of the main window for each command).
#include <algorithm>

#include "app/controller/main_controller.h"
#include "platform/base/main_queue.h"
#include "tasks/benchmark/dialog_benchmark.h"
#include "tasks/file_test_dialog/dialog_analyse.h"
#include "tasks/hardware/hardware_sources.h"
#include "tasks/loudness/dialog_audio_analyse.h"
#include "tasks/progress/analysis_dialog.h"
#include "tasks/snapshot_dialog/dialog_snapshot_params.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {
namespace {

constexpr std::uint64_t kPrefsDialogTag = 1;

}  // namespace

// ---- kept panels

void MainController::act_menu_shortcuts() {
  if (!dialog_shortcuts_) {
    dialog_shortcuts_ = DialogShortcuts::init_dialog();
    dialog_shortcuts_->set_delegate(this);
  }
  dialog_shortcuts_->come_to_main_screen();
  dialog_shortcuts_->make_key_and_order_front();
}

void MainController::act_menu_hardware_info() {
  if (!dialog_hardware_info_) {
    dialog_hardware_info_ = std::make_unique<tasks::DialogHardwareInformation>();
    dialog_hardware_info_->set_delegate(this);
  }
  dialog_hardware_info_->refresh_content(
      tasks::hardware_gpu_source(renderer_ != nullptr, renderer_ ? renderer_->device.get() : nullptr),
      tasks::hardware_audio_source(audio_monitor_.get(), soundio_));
  dialog_hardware_info_->come_to_main_screen();
  dialog_hardware_info_->make_key_and_order_front();
}

void MainController::act_menu_prefs() {
  if (!dialog_prefs_) {
    dialog_prefs_ = std::make_unique<prefs::DialogPrefs>();
    dialog_prefs_->tag_dialog = kPrefsDialogTag;
    dialog_prefs_->set_delegate(this);
    dialog_prefs_->delegateView = this;
  }
  dialog_prefs_->refresh_with_settings(settings_);
  dialog_prefs_->come_to_main_screen();
  dialog_prefs_->make_key_and_order_front();
}

void MainController::BaseNonModalDialogDelegate_CloseOk(std::uint64_t tag) {
  if (tag == kPrefsDialogTag) {
    // The panel has edited the preferences already: write them with the view state, then
    // show their colours, guides and units.
    save_settings_at_quit();
    update_after_settings_change(false);
    return;
  }
  toolkit::log_console(toolkit::format_text("Close DIalog non modal unknown tag : %ld", static_cast<long>(tag)));
}

void MainController::BaseNonModalDialogDelegate_CloseCancel(std::uint64_t) {}

// ---- sheets

std::shared_ptr<AllAudioSrcTracks> MainController::lent_audio_tracks() const {
  // No ownership: the sheets go before the sound sources (they are destroyed first).
  return std::shared_ptr<AllAudioSrcTracks>(std::shared_ptr<void>(), all_audio_src_tracks_.get());
}

void MainController::begin_sheet(std::unique_ptr<toolkit::BaseDialog2> dialog) {
  ui::Window* window = main_window();
  if (!window) return;
  toolkit::BaseDialog2* sheet = dialog.get();
  sheets_.push_back(std::move(dialog));
  std::weak_ptr<bool> alive = alive_;
  window->begin_sheet(sheet, [this, alive, sheet](int) {
    // The dialog is still inside its own call that ended the sheet: it goes later.
    post_to_main([this, alive, sheet] {
      const auto a = alive.lock();
      if (!a || !*a) return;
      std::erase_if(sheets_, [sheet](const auto& d) { return d.get() == sheet; });
    });
  });
}

void MainController::act_menu_file_test() {
  if (!file_play_obj_) {
    display_error("File test", "No file load");
    return;
  }
  pause_video();
  auto dialog = std::make_unique<tasks::DialogAnalyse>();
  dialog->set_file_play(file_play_obj_, lent_audio_tracks(), settings_.get());
  begin_sheet(std::move(dialog));
}

void MainController::act_menu_audio_analyse() {
  if (!file_play_obj_) {
    display_error("Audio Analyse", "No file load");
    return;
  }
  if (!all_audio_src_tracks_->have_audio_track_assign_for_layout()) {
    display_error("Audio Analyse", "No audio");
    return;
  }
  pause_video();
  auto dialog = std::make_unique<tasks::DialogAudioAnalyse>(settings_.get());
  dialog->set_with_file(file_play_obj_, lent_audio_tracks());
  dialog->set_in_point(frame_compressed_buffer_->get_in_point(), frame_compressed_buffer_->get_out_point());
  begin_sheet(std::move(dialog));
}

void MainController::act_menu_benchmark() {
  if (!file_play_obj_) {
    display_error("Benchmark", "No file load");
    return;
  }
  pause_video();
  auto dialog = std::make_unique<tasks::DialogBenchmark>(settings_.get());
  dialog->set_with_file(file_play_obj_);
  begin_sheet(std::move(dialog));
}

void MainController::close_analysis_sheets() {
  // Their end is reported later (begin_sheet), so the list stays as it is meanwhile; a
  // sheet waiting its turn comes up as the one before closes, and closes next.
  for (const auto& sheet : sheets_)
    if (auto* analysis = dynamic_cast<tasks::AnalysisDialog*>(sheet.get())) analysis->close_dialog_ok();
}

void MainController::act_context_menu_snapshot_params() {
  pause_video();
  begin_sheet(tasks::DialogSnapshotParams::init_dialog_with_settings(settings_));
}

}  // namespace pelmo::app
