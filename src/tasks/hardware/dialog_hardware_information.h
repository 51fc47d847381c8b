// DialogHardwareInformation: the floating panel "Hardware Informations" that reports the
// GPU device the video renderer draws with and the sound output device, and saves the
// report as an RTF file. Its owner keeps it, refreshes it before showing it, and is its
// window's delegate.
#pragma once

#include <string>

#include "platform/ui/window.h"
#include "tasks/hardware/hardware_report.h"
#include "tasks/progress/save_report.h"

namespace pelmo::toolkit {
class ViewBtnText;
class ViewTextScrollable;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

class DialogHardwareInformation : public ui::Window {
 public:
  // A titled, closable, resizable utility panel of at most 400 x 600 points, centred on the
  // main screen, with the report and its "Save" button.
  DialogHardwareInformation();

  // Rebuilds the whole report from the devices (see hardware_sources.h).
  void refresh_content(const HardwareGpuSource& gpu, const HardwareAudioSource& audio);
  // Asks where to save the report (taken now, as RTF in black text) and writes it there; a
  // failed write shows "Fail to save results : ..." in a message sheet of the panel.
  void act_btn_save();
  void resize_window();

  const ReportMessages& messages() const { return messages_; }

  toolkit::ViewTextScrollable* ui_text_scrollable = nullptr;  // owned by the content view
  toolkit::ViewBtnText* ui_btn_save = nullptr;                // owned by the content view

 private:
  ReportMessages messages_;
};

}  // namespace pelmo::tasks
