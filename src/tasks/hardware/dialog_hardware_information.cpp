/*
 * Shows the hardware report in a scrollable panel with a button that saves it as RTF. The
 * constructor creates the two views and lays them out, but the text stays empty until
 * refresh_content() is called. The same layout method serves the first display and each later
 * resize, so positions are decided in one place.
 */
#include "tasks/hardware/dialog_hardware_information.h"

#include <algorithm>
#include <vector>

#include "platform/ui/rich_text_log.h"
#include "platform/ui/screens.h"
#include "platform/ui/system_dialogs.h"
#include "toolkit/buttons/view_btn_text.h"
#include "toolkit/dialogs/view_base_content_dialog.h"
#include "toolkit/text/view_text_scrollable.h"

namespace pelmo::tasks {

namespace {

constexpr const char* kDefaultName = "PelmoHAPPlayer_HardwareInformations.rtf";

// Without a screen the size is 400 x 600; a screen 500 high gives 400 x 500.
ui::Size panel_size() {
  const auto screen = ui::main_screen_frame();
  const ui::Size s = screen ? screen->size() : ui::Size{400, 600};
  return {std::min(s.width, 400.0), std::min(s.height, 600.0)};
}

}  // namespace

DialogHardwareInformation::DialogHardwareInformation() : ui::Window(panel_size()) {
  set_panel(true);
  set_resizable(true);
  set_title("Hardware Informations");
  set_escape_closes(true);
  ui::View* content = content_view();
  content->layer().set_background_color(ui::Color::rgb255(6, 11, 14));
  if (ui::main_screen_frame()) set_content_frame(ui::centred_on_main_screen(panel_size()));
  // These frames are provisional: resize_window() replaces them below and keeps only the button's
  // 80 x 20 size.
  ui_text_scrollable = new toolkit::ViewTextScrollable({10, 40, 300, 400});
  ui_btn_save = new toolkit::ViewBtnText({0, 0, 80, 20}, "Save");
  ui_btn_save->set_as_rollover_btn();
  ui_btn_save->set_macos_tooltip("Save hardware informations to file");
  ui_btn_save->set_selector_action(&DialogHardwareInformation::act_btn_save, this);
  content->add_subview(ui_text_scrollable);
  content->add_subview(ui_btn_save);
  // Installed after both views exist, because the handler dereferences them.
  set_resize_handler([this] { resize_window(); });
  resize_window();
}

void DialogHardwareInformation::refresh_content(const HardwareGpuSource& gpu, const HardwareAudioSource& audio) {
  ui_text_scrollable->clear_content();
  std::vector<ui::TextRun> runs;
  // Each refresh rebuilds the whole list, with headings at size 14 and other runs at 12.
  for (const HardwareReportRun& r : hardware_report(gpu, audio))
    runs.push_back({r.text, "Roboto-Regular", r.heading ? 14.0 : 12.0, ui::Color{1, 1, 1, 1}});
  ui_text_scrollable->add_attribut_str(runs);
}

void DialogHardwareInformation::act_btn_save() {
  ui::SavePanelOptions options;
  options.default_name = kDefaultName;
  options.extension = "rtf";
  save_rtf_through_panel(*this, ui_text_scrollable->get_rtf_data(true), options, messages_);
}

void DialogHardwareInformation::resize_window() {
  const ui::View* content = content_view();
  const double w = content->frame().width, h = content->frame().height;
  const ui::Rect button = ui_btn_save->frame();
  // The content view is not flipped: y counts from the bottom.
  ui_btn_save->set_frame({w - button.width - 10, 10, button.width, button.height});
  ui_btn_save->resize_view();
  // With a button 20 high, the text starts at y = 40, 10 above the button, and is h - 50 high,
  // which leaves 10 free at the top. A 400 x 600 content view gives a text area of 380 x 550.
  ui_text_scrollable->set_frame({10, button.height + 20, w - 20, h - button.height - 30});
  ui_text_scrollable->resize_view();
}

}  // namespace pelmo::tasks
