/*
 * Builds a preferences page of unit menus, colour swatches and checkboxes, and carries their
 * values to and from a GlobalSettings. The constructor runs create_ui, which must come before the
 * other methods because they work through the control pointers it fills. set_with_settings loads
 * the controls from a settings object and edit_settings writes them back; reset_ui changes the
 * controls alone, so settings follow at the next edit_settings. The controls are created at the
 * origin and get their positions in resize_view, so an added option needs a step in each of these
 * methods.
 */
#include "settings/panel/view_prefs_params_user_interface.h"

#include "platform/ui/draw_context.h"
#include "toolkit/control/control_support.h"

namespace pelmo::prefs {
namespace {

// Distance between the tops of two rows; with controls 25 high it leaves a gap of 5.
constexpr double kRowStep = 30;
// Must cover all the rows that resize_view lays out: 3 menus, 7 colours and 5 checkboxes make 15
// rows, the last starting at 5 + 14 * 30 = 425 and ending at 450, which leaves 15 below it. Raise
// it when adding a row.
constexpr double kContentHeight = 465;

// Copies the channels as they are, alpha included, with no scaling or conversion; edit_settings
// uses it to store what a swatch shows.
pelmo::SrgbColor srgb_from_color(const ui::Color& c) { return {c.r, c.g, c.b, c.a}; }

}  // namespace

ViewPrefsParamsUserInterface::ViewPrefsParamsUserInterface(ui::Rect frame)
    : ViewPrefsPage(frame, "User Interface") {
  set_content_need_height(kContentHeight);
  enable();
  // During construction a virtual call reaches this class's own create_ui, not an override in a
  // derived class. A second call would add another set of controls and redirect the pointers to
  // it.
  create_ui();
}

// The size given here is a starting value, as resize_view sets a new frame. Adding the label to
// the content view hands it to the view tree, so the page must not delete it.
toolkit::ViewLabel* ViewPrefsParamsUserInterface::add_label(const std::string& text) {
  auto* label = new toolkit::ViewLabel({0, 0, 130, 25}, text, kPageLabelType);
  ui_content_view()->add_subview(label);
  return label;
}

// The order of the items carries meaning: item_yes gets index 0, which set_combo_units and
// get_combo_units treat as true. Swapping the two would invert the stored setting.
toolkit::ViewCombobox2* ViewPrefsParamsUserInterface::add_units_combo(const std::string& item_yes,
                                                                      const std::string& item_no) {
  auto* combo = new toolkit::ViewCombobox2({0, 0, 150, 25});
  combo->datasource()->set_array_str({item_yes, item_no});
  // Makes the first item the default, so reset_ui returns each units menu to the choice that
  // stands for true.
  combo->init_default_val(0);
  ui_content_view()->add_subview(combo);
  return combo;
}

// The 30 by 20 size matters here, unlike that of the other controls: resize_view moves a swatch
// but keeps its width and height.
toolkit::ViewParamsColor* ViewPrefsParamsUserInterface::add_swatch(const pelmo::SrgbColor& default_color) {
  auto* swatch = new toolkit::ViewParamsColor({0, 0, 30, 20});
  swatch->allow_alpha = false;
  // The default is kept apart from the current value, so that reset_value in reset_ui can go back
  // to it after set_with_settings has loaded another colour.
  swatch->set_default_value(ui::color_from_srgb(default_color));
  swatch->set_value(ui::color_from_srgb(default_color));
  ui_content_view()->add_subview(swatch);
  return swatch;
}

toolkit::ViewCheckbox* ViewPrefsParamsUserInterface::add_checkbox(const std::string& text) {
  auto* box = new toolkit::ViewCheckbox({0, 0, 350, 20}, text, 10, 1);
  ui_content_view()->add_subview(box);
  return box;
}

void ViewPrefsParamsUserInterface::create_ui() {
  // A default-constructed settings object supplies the swatches' reset colours, so changing a
  // colour default in GlobalSettings changes this page's reset too. The user's stored colours
  // arrive later through set_with_settings.
  const GlobalSettings defaults;

  ui_lab_user_int_unit_bitrate = add_label("Bitrate unit");
  ui_combo_user_int_unit_bitrate = add_units_combo("bits", "Bytes");
  ui_lab_user_int_unit_gpu_bandwidth = add_label("Bandwidth unit");
  ui_combo_user_int_unit_gpu_bandwidth = add_units_combo("bits", "Bytes");
  ui_lab_user_int_unit_filesize = add_label("Filesize unit");
  ui_combo_user_int_unit_filesize = add_units_combo("ki", "ko");

  // In this group the pointers that start with ui_color_ are the swatches and their partners
  // without it are the labels.
  ui_safe_area_action = add_label("Safe area action");
  ui_color_safe_area_action = add_swatch(defaults.ui_col_safe_area_action());
  ui_safe_area_title = add_label("Safe area title");
  ui_color_safe_area_title = add_swatch(defaults.ui_col_safe_area_title());
  ui_guide_video_area = add_label("Guide video area");
  ui_color_guide_video_area = add_swatch(defaults.ui_col_video_area());
  ui_guide_display_area = add_label("Guide display area");
  ui_color_guide_display_area = add_swatch(defaults.ui_col_display_area());
  ui_letterbox_pillarbox_color = add_label("Letterbox/Pillarbox");
  ui_color_letterbox_pillarbox = add_swatch(defaults.ui_letterbox_pillarbox_color());
  ui_custom_bg_color = add_label("Custom background");
  ui_color_custom_bg = add_swatch(defaults.ui_custom_bg_color());
  ui_custom_checkerboard_color = add_label("Custom checkboard");
  ui_color_custom_checkerboard_1 = add_swatch(defaults.ui_custom_checkerboard_color_1());
  // Shares the label of the first checkerboard colour, so it has no row of its own and resize_view
  // places it separately.
  ui_color_custom_checkerboard_2 = add_swatch(defaults.ui_custom_checkerboard_color_2());

  ui_cb_allow_hide_embed_audio_track = add_checkbox("Allow hide embedded audio tracks");
  ui_cb_hide_controls_in_full_screen = add_checkbox("Hide controls in fullscreen");
  ui_cb_remember_windows_view_settings = add_checkbox("Remember view params");
  ui_cb_allow_trackpad_pan = add_checkbox("Enable Trackpad Pan");
  ui_cb_allow_trackpad_zoom = add_checkbox("Enable Trackpad Zoom");

  // Gives the label and its menu the same text, so the help appears over either one.
  const auto tip = [](toolkit::ViewLabel* label, toolkit::ViewCombobox2* combo, const std::string& text) {
    label->set_macos_tooltip(text);
    combo->set_macos_tooltip(text);
  };
  tip(ui_lab_user_int_unit_bitrate, ui_combo_user_int_unit_bitrate, "Set unit of bitrate for file information");
  tip(ui_lab_user_int_unit_gpu_bandwidth, ui_combo_user_int_unit_gpu_bandwidth,
      "Set unit of gpu bandwidth for file information");
  tip(ui_lab_user_int_unit_filesize, ui_combo_user_int_unit_filesize, "Set unit of filesize for file information");

  set_tooltip_to_views("Color used for action safe area guide", {ui_safe_area_action, ui_color_safe_area_action});
  set_tooltip_to_views("Color used for title safe area guide", {ui_safe_area_title, ui_color_safe_area_title});
  set_tooltip_to_views("Color used for video area guide", {ui_guide_video_area, ui_color_guide_video_area});
  set_tooltip_to_views(
      "Color used for display area guide, when previewing file with Crop Box Metadata in display window mode",
      {ui_guide_display_area, ui_color_guide_display_area});
  set_tooltip_to_views("Color used outside the video (used in display only, not in snapshot)",
                       {ui_letterbox_pillarbox_color, ui_color_letterbox_pillarbox});
  set_tooltip_to_views("Background color used when choosing 'Custom color'", {ui_custom_bg_color, ui_color_custom_bg});
  set_tooltip_to_views("Background color used when choosing 'Custom checkerboard'",
                       {ui_custom_checkerboard_color, ui_color_custom_checkerboard_1, ui_color_custom_checkerboard_2});

  ui_cb_allow_hide_embed_audio_track->set_macos_tooltip(
      "If checked, embeded audio tracks can be hidden in audio mapping panel");
  ui_cb_remember_windows_view_settings->set_macos_tooltip(
      "If checked, last view params and window position is set at startup");
  ui_cb_allow_trackpad_pan->set_macos_tooltip("If checked, trackpad can be use to pan video");
  ui_cb_allow_trackpad_zoom->set_macos_tooltip("If checked, trackpad can be use to zoom In/Out");
}

// Turns the flag into an item index: with "bits" and "Bytes", true selects 0, "bits", and false
// selects 1, "Bytes".
void ViewPrefsParamsUserInterface::set_combo_units(toolkit::ViewCombobox2* combo, bool value) {
  combo->set_value(value ? 0 : 1);
}

// Inverse of set_combo_units. An index other than 0 reads as false, so a third item would need a
// different mapping.
bool ViewPrefsParamsUserInterface::get_combo_units(const toolkit::ViewCombobox2* combo) {
  return combo->get_value() == 0;
}

// Overwrites each control's value, dropping edits that edit_settings has not yet stored. Keep the
// pairs of control and setting the same as in edit_settings, or a value would come back under
// another option.
void ViewPrefsParamsUserInterface::set_with_settings(const GlobalSettings& s) {
  set_combo_units(ui_combo_user_int_unit_bitrate, s.ui_bitrate_unit_bits());
  set_combo_units(ui_combo_user_int_unit_gpu_bandwidth, s.ui_bandwidth_gpu_unit_bits());
  set_combo_units(ui_combo_user_int_unit_filesize, s.ui_filesize_unit_ki());

  ui_color_safe_area_action->set_value(ui::color_from_srgb(s.ui_col_safe_area_action()));
  ui_color_safe_area_title->set_value(ui::color_from_srgb(s.ui_col_safe_area_title()));
  ui_color_guide_video_area->set_value(ui::color_from_srgb(s.ui_col_video_area()));
  ui_color_guide_display_area->set_value(ui::color_from_srgb(s.ui_col_display_area()));
  ui_color_letterbox_pillarbox->set_value(ui::color_from_srgb(s.ui_letterbox_pillarbox_color()));
  ui_color_custom_bg->set_value(ui::color_from_srgb(s.ui_custom_bg_color()));
  ui_color_custom_checkerboard_1->set_value(ui::color_from_srgb(s.ui_custom_checkerboard_color_1()));
  ui_color_custom_checkerboard_2->set_value(ui::color_from_srgb(s.ui_custom_checkerboard_color_2()));

  ui_cb_allow_hide_embed_audio_track->set_checked_state(s.allow_hide_embed_audio_tracks());
  ui_cb_hide_controls_in_full_screen->set_checked_state(s.hide_controls_full_screen());
  ui_cb_remember_windows_view_settings->set_checked_state(s.ui_remember_windows_view_settings());
  ui_cb_allow_trackpad_pan->set_checked_state(s.is_trackpad_pan_enable());
  ui_cb_allow_trackpad_zoom->set_checked_state(s.is_trackpad_zoom_enable());
}

// Writes each of the page's settings whether or not the user changed it, and leaves the other
// fields of s alone. Call set_with_settings first if the stored values are to survive, since
// otherwise the controls' initial values are written.
void ViewPrefsParamsUserInterface::edit_settings(GlobalSettings& s) const {
  s.setUi_bitrate_unit_bits(get_combo_units(ui_combo_user_int_unit_bitrate));
  s.setUi_bandwidth_gpu_unit_bits(get_combo_units(ui_combo_user_int_unit_gpu_bandwidth));
  s.setUi_filesize_unit_ki(get_combo_units(ui_combo_user_int_unit_filesize));

  // The swatches do not offer alpha for editing, yet the alpha they hold is written along with the
  // other channels.
  s.setUi_col_safe_area_action(srgb_from_color(ui_color_safe_area_action->get_value()));
  s.setUi_col_safe_area_title(srgb_from_color(ui_color_safe_area_title->get_value()));
  s.setUi_col_video_area(srgb_from_color(ui_color_guide_video_area->get_value()));
  s.setUi_col_display_area(srgb_from_color(ui_color_guide_display_area->get_value()));
  s.setUi_letterbox_pillarbox_color(srgb_from_color(ui_color_letterbox_pillarbox->get_value()));
  s.setUi_custom_bg_color(srgb_from_color(ui_color_custom_bg->get_value()));
  s.setUi_custom_checkerboard_color_1(srgb_from_color(ui_color_custom_checkerboard_1->get_value()));
  s.setUi_custom_checkerboard_color_2(srgb_from_color(ui_color_custom_checkerboard_2->get_value()));

  s.setAllow_hide_embed_audio_tracks(ui_cb_allow_hide_embed_audio_track->is_checked());
  s.setHide_controls_full_screen(ui_cb_hide_controls_in_full_screen->is_checked());
  s.setUi_remember_windows_view_settings(ui_cb_remember_windows_view_settings->is_checked());
  s.set_enable_trackpad_pan(ui_cb_allow_trackpad_pan->is_checked());
  s.set_enable_trackpad_zoom(ui_cb_allow_trackpad_zoom->is_checked());
}

// Uses three sources for the reset values: the menus' default item, the colours given to
// add_swatch, and the states written out below.
void ViewPrefsParamsUserInterface::reset_ui() {
  for (auto* combo : {ui_combo_user_int_unit_bitrate, ui_combo_user_int_unit_gpu_bandwidth,
                      ui_combo_user_int_unit_filesize})
    combo->set_to_default_value();
  for (auto* swatch : {ui_color_safe_area_action, ui_color_safe_area_title, ui_color_guide_video_area,
                       ui_color_guide_display_area, ui_color_letterbox_pillarbox, ui_color_custom_bg,
                       ui_color_custom_checkerboard_1, ui_color_custom_checkerboard_2})
    swatch->reset_value();
  // The checkbox states are fixed here and not read from a default GlobalSettings, so a changed
  // default there does not reach them.
  ui_cb_allow_hide_embed_audio_track->set_checked_state(false);
  ui_cb_hide_controls_in_full_screen->set_checked_state(false);
  ui_cb_remember_windows_view_settings->set_checked_state(true);
  ui_cb_allow_trackpad_pan->set_checked_state(true);
  ui_cb_allow_trackpad_zoom->set_checked_state(true);
}

void ViewPrefsParamsUserInterface::resize_view() {
  ViewPrefsPage::resize_view();
  // Read after the base class has laid out the page, so that a width it changes is already the new
  // one.
  const double w = ui_content_view()->frame().width;
  double y = 5;

  // Binds copies of the pointers, which is enough because the loop changes the views and not the
  // page's fields.
  for (auto [label, combo] : {std::pair{ui_lab_user_int_unit_bitrate, ui_combo_user_int_unit_bitrate},
                              std::pair{ui_lab_user_int_unit_gpu_bandwidth, ui_combo_user_int_unit_gpu_bandwidth},
                              std::pair{ui_lab_user_int_unit_filesize, ui_combo_user_int_unit_filesize}}) {
    label->set_frame({10, y, 140, 25});
    // The menu starts 5 after the label's end at 150 and stretches with the page, ending 15 short
    // of the right edge: at w = 400 it is 230 wide and ends at 385.
    combo->set_frame({155, y, w - 170, 25});
    // Comes after set_frame so that the inner parts are fitted to the new size.
    combo->resize_content();
    y += kRowStep;
  }

  const auto place_swatch = [](toolkit::ViewParamsColor* swatch, double x, double row_y) {
    const ui::Rect b = swatch->bounds();
    // Centres the swatch in the 25 high row, rounded to a whole offset: for a height of 20, (25 -
    // 20) / 2 = 2.5 becomes 3.
    const double d = toolkit::round_half_away((25 - b.height) / 2);
    swatch->set_frame({x, row_y + d, b.width, b.height});
  };
  for (auto [label, swatch] : {std::pair{ui_safe_area_action, ui_color_safe_area_action},
                               std::pair{ui_safe_area_title, ui_color_safe_area_title},
                               std::pair{ui_guide_video_area, ui_color_guide_video_area},
                               std::pair{ui_guide_display_area, ui_color_guide_display_area},
                               std::pair{ui_letterbox_pillarbox_color, ui_color_letterbox_pillarbox},
                               std::pair{ui_custom_bg_color, ui_color_custom_bg},
                               std::pair{ui_custom_checkerboard_color, ui_color_custom_checkerboard_1}}) {
    label->set_frame({10, y, 140, 25});
    place_swatch(swatch, 155, y);
    y += kRowStep;
  }
  // The second checkerboard colour stands beside the first, on the last colour row.
  const ui::Rect first = ui_color_custom_checkerboard_1->frame();
  // The loop has already moved y past the last colour row, hence the step back: y is 305 and the
  // row is at 275. With the first swatch at 155 and 30 wide, the second starts at 195. It must
  // follow the loop, which sets the first swatch's frame.
  place_swatch(ui_color_custom_checkerboard_2, first.x + first.width + 10, y - kRowStep);

  for (auto* box : {ui_cb_allow_hide_embed_audio_track, ui_cb_hide_controls_in_full_screen,
                    ui_cb_remember_windows_view_settings, ui_cb_allow_trackpad_pan, ui_cb_allow_trackpad_zoom}) {
    // Starting at 10 with a width of w - 25 gives the checkboxes the same right margin of 15 as
    // the menus.
    box->set_frame({10, y, w - 25, 25});
    box->resize_content();
    y += kRowStep;
  }
}

}  // namespace pelmo::prefs
