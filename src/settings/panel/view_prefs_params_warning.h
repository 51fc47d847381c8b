// The "File warning" page: which warnings an opened movie may raise, and the bitrate
// above which it is reported.
#pragma once

#include <vector>

#include "settings/panel/view_bitrate_set.h"
#include "settings/panel/view_prefs_page.h"
#include "toolkit/buttons/view_checkbox.h"

namespace pelmo::prefs {

class ViewPrefsParamsWarning : public ViewPrefsPage {
 public:
  explicit ViewPrefsParamsWarning(ui::Rect frame);

  void create_ui() override;
  void set_with_settings(const GlobalSettings& settings) override;
  void edit_settings(GlobalSettings& settings) const override;
  void reset_ui() override;
  void resize_view() override;
  // The bitrate entry is enabled exactly while "Bitrate upper than" is checked.
  void act_cb_high_bitrate();

  // Owned by the view tree.
  toolkit::ViewCheckbox* ui_cb_warn_about_variable_fps = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_unsupported_audio = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_not_multiple_4 = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hap = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hapa = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hapq = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hapqa = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hapalphaonly = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_codec_hapr = nullptr;
  toolkit::ViewCheckbox* ui_cb_warn_about_high_bitrate = nullptr;
  ViewBitrateSet* ui_high_bitrate_set = nullptr;
  std::vector<toolkit::ViewCheckbox*> arr_checkbox;  // the ten checkboxes in row order
};

}  // namespace pelmo::prefs
