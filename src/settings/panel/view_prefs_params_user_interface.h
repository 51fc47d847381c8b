// The "User Interface" page: the units of the file information, the guide and
// background colours, and five interface options.
#pragma once

#include "settings/panel/view_prefs_page.h"
#include "toolkit/buttons/view_checkbox.h"
#include "toolkit/color/view_params_color.h"
#include "toolkit/menus/view_combobox2.h"
#include "toolkit/text/view_label.h"

namespace pelmo::prefs {

// Holds plain pointers to its controls and keeps no copy of the settings: between
// set_with_settings and edit_settings, the controls themselves are the page's state.
class ViewPrefsParamsUserInterface : public ViewPrefsPage {
 public:
  // Creates the controls at once, so the page can take settings as soon as it is constructed.
  explicit ViewPrefsParamsUserInterface(ui::Rect frame);

  // Already called by the constructor; calling it again would add duplicate controls.
  void create_ui() override;
  void set_with_settings(const GlobalSettings& settings) override;
  // Fills in this page's fields of an existing object, leaving the rest as they were.
  void edit_settings(GlobalSettings& settings) const override;
  // Affects the controls, not a settings object.
  void reset_ui() override;
  // Call after the page's size changes, since the menus and checkboxes take their widths from the
  // content view.
  void resize_view() override;

  // Item 0 stands for true, item 1 for false.
  static void set_combo_units(toolkit::ViewCombobox2* combo, bool value);
  // Static, as it depends on the menu's selected index alone.
  static bool get_combo_units(const toolkit::ViewCombobox2* combo);

  // Owned by the view tree; rows in order.
  toolkit::ViewLabel* ui_lab_user_int_unit_bitrate = nullptr;
  toolkit::ViewCombobox2* ui_combo_user_int_unit_bitrate = nullptr;
  toolkit::ViewLabel* ui_lab_user_int_unit_gpu_bandwidth = nullptr;
  toolkit::ViewCombobox2* ui_combo_user_int_unit_gpu_bandwidth = nullptr;
  toolkit::ViewLabel* ui_lab_user_int_unit_filesize = nullptr;
  toolkit::ViewCombobox2* ui_combo_user_int_unit_filesize = nullptr;
  toolkit::ViewLabel* ui_safe_area_action = nullptr;
  toolkit::ViewParamsColor* ui_color_safe_area_action = nullptr;
  toolkit::ViewLabel* ui_safe_area_title = nullptr;
  toolkit::ViewParamsColor* ui_color_safe_area_title = nullptr;
  toolkit::ViewLabel* ui_guide_video_area = nullptr;
  toolkit::ViewParamsColor* ui_color_guide_video_area = nullptr;
  toolkit::ViewLabel* ui_guide_display_area = nullptr;
  toolkit::ViewParamsColor* ui_color_guide_display_area = nullptr;
  toolkit::ViewLabel* ui_letterbox_pillarbox_color = nullptr;
  toolkit::ViewParamsColor* ui_color_letterbox_pillarbox = nullptr;
  toolkit::ViewLabel* ui_custom_bg_color = nullptr;
  toolkit::ViewParamsColor* ui_color_custom_bg = nullptr;
  toolkit::ViewLabel* ui_custom_checkerboard_color = nullptr;
  toolkit::ViewParamsColor* ui_color_custom_checkerboard_1 = nullptr;
  // Stands on the same row as the first checkerboard colour, to its right.
  toolkit::ViewParamsColor* ui_color_custom_checkerboard_2 = nullptr;
  toolkit::ViewCheckbox* ui_cb_allow_hide_embed_audio_track = nullptr;
  toolkit::ViewCheckbox* ui_cb_hide_controls_in_full_screen = nullptr;
  toolkit::ViewCheckbox* ui_cb_remember_windows_view_settings = nullptr;
  toolkit::ViewCheckbox* ui_cb_allow_trackpad_pan = nullptr;
  toolkit::ViewCheckbox* ui_cb_allow_trackpad_zoom = nullptr;

 private:
  toolkit::ViewLabel* add_label(const std::string& text);
  // item_yes becomes the first item and the default one.
  toolkit::ViewCombobox2* add_units_combo(const std::string& item_yes, const std::string& item_no);
  // The colour given is both the starting value and the one a reset restores.
  toolkit::ViewParamsColor* add_swatch(const pelmo::SrgbColor& default_color);
  toolkit::ViewCheckbox* add_checkbox(const std::string& text);
};

}  // namespace pelmo::prefs
