// Menus and view commands: the menu bar kept in line with the state, the context menus,
// the view toggles and the snapshot command. Menu actions take the chosen item's tag.
#include <cstdio>
#include <string>

#include "app/controller/main_controller.h"
#include "app/windows/about_window.h"
#include "tasks/snapshot/snapshot_converter.h"
#include "toolkit/control/control_support.h"

namespace pelmo::app {
namespace {

constexpr double kInformationFadeSeconds = 0.25;

// The background menu lists Custom Color before Checkerboard while the renderer's mode
// numbers run the other way: tag 2 is mode 3 and tag 3 is mode 2.
constexpr uint32_t kBackgroundModeForTag[] = {0, 1, 3, 2, 4};

int64_t background_item_for_mode(uint32_t mode) {
  switch (mode) {
    case 1: return 1;
    case 2: return 3;
    case 3: return 2;
    case 4: return 4;
    default: return 0;
  }
}

const char* const kFpsTitles[] = {"Same as source", "23.98", "24", "25", "29.97",
                                  "30", "48", "50", "59.94", "60"};

// Standard output, without a line break, at once (the user's console keeps the order).
void print_now(const std::string& text) {
  std::fputs(text.c_str(), stdout);
  std::fflush(stdout);
}

// Tags of the mode menus are unsigned values: a negative tag is as unknown as a large one.
bool tag_above(int64_t tag, uint64_t max) { return static_cast<uint64_t>(tag) > max; }

std::string tag_text(int64_t tag) { return std::to_string(static_cast<uint32_t>(tag)); }

// The mode a menu item's tag names, up to `max`; any other tag prints what it was and
// gives `fallback`. The printed line reads "<what> val : <tag> (default <fallback_name>)".
uint32_t mode_of_tag(int64_t tag, uint64_t max, const char* what, uint32_t fallback, const char* fallback_name) {
  if (!tag_above(tag, max)) return static_cast<uint32_t>(tag);
  print_now(std::string(what) + " val : " + tag_text(tag) + " (default " + fallback_name + ")");
  return fallback;
}

// A list of items choosing one value, each with its position as tag.
ui::MenuItemDesc choice_submenu(const std::string& title, const std::vector<std::string>& titles,
                                int64_t checked, const std::function<void(int64_t)>& action) {
  ui::MenuItemDesc parent;
  parent.title = title;
  for (size_t i = 0; i < titles.size(); ++i) {
    ui::MenuItemDesc item;
    item.title = titles[i];
    item.tag = static_cast<int64_t>(i);
    item.checked = static_cast<int64_t>(i) == checked;
    item.action = action;
    parent.submenu.push_back(std::move(item));
  }
  return parent;
}

ui::MenuItemDesc plain_item(const std::string& title, std::function<void(int64_t)> action,
                            bool checked = false, bool enabled = true) {
  ui::MenuItemDesc item;
  item.title = title;
  item.checked = checked;
  item.enabled = enabled;
  item.action = std::move(action);
  return item;
}

}  // namespace

// ---- keeping the menu bar in line

void MainController::set_check_for_index(std::int64_t index, const std::vector<ui::MenuItem>& items) {
  for (size_t i = 0; i < items.size(); ++i) {
    ui::MenuItem item = items[i];
    item.set_checked(static_cast<int64_t>(i) == index);
  }
}

void MainController::update_menu_view() {
  menu_showHide_info.set_title(is_info_display ? "Hide informations" : "Show informations");
  menu_showHideControls.set_title(is_controls_display ? "Hide controls" : "Show controls");
  const GlobalSettings& s = *settings_;
  menu_safeArea.set_checked(s.is_safe_area_visible());
  menu_videoArea.set_checked(s.is_video_area_visible());
  menu_cropBoxDisplayWindowArea.set_checked(s.is_display_window_area_visible());
  const bool crop_box = file_play_obj_ && file_play_obj_->have_crop_box_metadata();
  menu_cropBoxDisplayWindowArea.set_enabled(crop_box);
  if (renderer_) {
    const bool inside_window = renderer_->get_cropbox_display_mode() != 0;
    menu_cropBoxDisplay_VideoData.set_checked(!inside_window);
    menu_cropBoxDisplay_VideoDataInsideDisplayWindow.set_checked(inside_window);
  }
  menu_cropBoxDisplay_VideoData.set_enabled(crop_box);
  menu_cropBoxDisplay_VideoDataInsideDisplayWindow.set_enabled(crop_box);
  menu_cropBoxDisplayMode.set_enabled(crop_box);
  if (renderer_) {
    set_check_for_index(background_item_for_mode(renderer_->get_background_mode()),
                        {menu_bg_black, menu_bg_white, menu_bg_custom_color, menu_bg_checkerboard,
                         menu_bg_custom_checkerboard});
    set_check_for_index(renderer_->get_alpha_mode() == 0 ? 0 : 1, {menu_alpha_premult, menu_alpha_straight});
    const uint32_t channels = renderer_->get_channel_mode();
    set_check_for_index(channels == 1 || channels == 2 ? channels : 0,
                        {menu_channels_rgba, menu_channels_rgb, menu_channels_alpha});
    const uint32_t scaling = renderer_->get_scaling_quality();
    set_check_for_index(scaling == 1 || scaling == 2 ? scaling : 0,
                        {menu_scaling_nearest, menu_scaling_linear, menu_scaling_bicubic});
    set_check_for_index(renderer_->get_zoom_mode_for_menu(),
                        {menu_zoom_fit, menu_zoom_12_5, menu_zoom_25, menu_zoom_50, menu_zoom_100,
                         menu_zoom_200, menu_zoom_400});
  }
  menu_showHide_AudioMeters.set_checked(panel_audio_meter_ && panel_audio_meter_->is_visible());
  menu_showHide_AudioMapping.set_checked(panel_audio_mapping_ && panel_audio_mapping_->is_visible());
  // The interpretation rates follow the open movie, as the context menu shows them.
  const uint32_t fps_mode = file_play_obj_ ? file_play_obj_->get_fps_mode() : 0;
  set_check_for_index(fps_mode <= 9 ? fps_mode : 0, menu_fps_items);
}

// ---- menu actions

void MainController::act_menu_show_hide_information() {
  show_hide_information();
  update_menu_view();
  // Opened by the user (Ctrl+I), the panel takes the keys on its first line, the file
  // link, so that a screen reader reads it; closed, the picture has them back.
  auto* w = main_window();
  if (is_info_display && w && ui_information && ui_information->ui_src_video_file &&
      ui_information->ui_src_video_file->accepts_keyboard_focus())
    w->give_keyboard_focus(ui_information->ui_src_video_file);
  else
    assign_first_responder_video();
}

void MainController::act_menu_show_hide_controls() {
  show_hide_controls();
  update_menu_view();
}

void MainController::act_menu_show_hide_safe_area() {
  show_hide_safe_area();
  update_menu_view();
}

void MainController::act_menu_show_hide_video_area() {
  show_hide_video_area();
  update_menu_view();
}

void MainController::act_menu_show_hide_cropbox_display_area() {
  show_hide_cropbox_display_area();
  update_menu_view();
}

// A view mode of the renderer changed from a menu: set (when given), redraw, marks again.
void MainController::set_view_mode(void (VideoRenderer::*set)(uint32_t), uint32_t mode) {
  if (renderer_) {
    if (set) (renderer_.get()->*set)(mode);
    redraw_video();
  }
  update_menu_view();
}

void MainController::act_menu_cropbox_display_mode(std::int64_t tag) {
  const uint32_t mode = mode_of_tag(tag, 1, "Unknown crop box display Mode", 0, "video data");
  if (renderer_) {
    renderer_->set_crop_box_display_mode(mode);
    renderer_->refresh_vertex();
  }
  set_view_mode(nullptr, 0);
}

void MainController::act_menu_bg(std::int64_t tag) {
  const uint32_t item = mode_of_tag(tag, 4, "Unknown BaseGpu2dCanvas_BackgroundMode", 0, "Black");
  set_view_mode(&VideoRenderer::set_background_mode, kBackgroundModeForTag[item]);
}

void MainController::act_menu_alpha_mode(std::int64_t tag) {
  set_view_mode(&VideoRenderer::set_alpha_mode, mode_of_tag(tag, 1, "Unknown alpha Mode", 0, "premult"));
}

void MainController::act_menu_channels(std::int64_t tag) {
  set_view_mode(&VideoRenderer::set_channel_mode,
                mode_of_tag(tag, 2, "Unknown BaseGpu2dCanvas_ChannelMode", 0, "RGBA"));
}

void MainController::act_menu_scaling(std::int64_t tag) {
  set_view_mode(&VideoRenderer::set_scaling_quality,
                mode_of_tag(tag, 2, "Unknown scaling Mode", 1, "bilinear"));
}

void MainController::act_menu_zoom(std::int64_t tag) {
  if (tag < 0 || tag > 6) {
    toolkit::log_console("Unknown zoom menu");
    return;
  }
  if (renderer_) renderer_->set_zoom_from_menu_val(static_cast<int>(tag));
  refresh_scale_factor_pos_video();
  update_menu_view();
}

void MainController::act_menu_fps_mode(std::int64_t tag) {
  uint32_t mode = static_cast<uint32_t>(tag);
  if (tag_above(tag, 9)) {
    print_now("Unknown fps interpret mode\n");
    mode = 0;
  }
  if (!file_play_obj_ || !file_play_obj_->set_new_fps_mode(mode)) return;
  pause_video();
  if (ui_controls && ui_controls->ui_time_spend_total) {
    const PelRational fps = file_play_obj_->get_fps_rat();
    ui_controls->ui_time_spend_total->set_fps(toolkit::TimeRate{fps.num, fps.den});
    ui_controls->ui_time_spend_total->refresh_time_display();
  }
  refresh_audio_range();
  // The menu bar's rate items show the new rate (the context menu is built anew anyway).
  set_check_for_index(mode, menu_fps_items);
}

void MainController::act_menu_center_video() {
  if (renderer_) renderer_->center_video();
  refresh_scale_factor_pos_video();
}

void MainController::act_menu_audio_meters() {
  if (panel_audio_meter_) {
    if (panel_audio_meter_->is_visible()) {
      panel_audio_meter_->order_out();
    } else {
      panel_audio_meter_->come_to_main_screen();
      panel_audio_meter_->order_front();
    }
  }
  update_menu_view();
}

void MainController::act_menu_audio_mapping() {
  if (panel_audio_mapping_) {
    if (panel_audio_mapping_->is_visible()) {
      panel_audio_mapping_->order_out();
    } else {
      panel_audio_mapping_->come_to_main_screen();
      // Opened by the user, it takes the keys: its controls are what the user came for.
      panel_audio_mapping_->make_key_and_order_front();
    }
  }
  update_menu_view();
}

void MainController::act_menu_about() { show_about_window(about_win_); }

// ---- toggles

void MainController::show_hide_information() {
  is_info_display = !is_info_display;
  if (!ui_information) return;
  ui_information->fade_alpha(is_info_display ? 1.0 : 0.0, kInformationFadeSeconds);
  // Fading out, it already leaves the pointer to the video under it.
  ui_information->set_ignores_pointer(!is_info_display);
}

void MainController::show_hide_controls() {
  is_controls_display = !is_controls_display;
  // Hidden first, so that a control Tab had reached gives the keys back to the picture.
  resize_main_win();
  if (!is_controls_display) assign_first_responder_video();
}

void MainController::show_hide_safe_area() {
  const bool visible = !settings_->is_safe_area_visible();
  settings_->set_safe_area_visible(visible);
  if (renderer_) renderer_->set_display_safe_area(visible ? 1 : 0);
  redraw_video();
}

void MainController::show_hide_video_area() {
  const bool visible = !settings_->is_video_area_visible();
  settings_->set_video_area_visible(visible);
  if (renderer_) renderer_->set_display_video_area(visible ? 1 : 0);
  redraw_video();
}

void MainController::show_hide_cropbox_display_area() {
  const bool visible = !settings_->is_display_window_area_visible();
  settings_->set_display_window_area_visible(visible);
  if (renderer_) renderer_->set_display_guide_display_area(visible ? 1 : 0);
  redraw_video();
}

// ---- transport bar

void MainController::viewControlsClicInformation() {
  show_hide_information();
  update_menu_view();
  assign_first_responder_video();
}

// The button took the keyboard with its click: the picture has it back at the end, as
// after every transport button, whatever the snapshot gave.
void MainController::viewControlsClicSnapshot() {
  snapshot_current_frame();
  assign_first_responder_video();
}

void MainController::snapshot_current_frame() {
  if (!file_play_obj_) {
    display_error("Snapshot error", "No file load");
    return;
  }
  pause_video();
  SnapshotConverter converter(settings_.get(), file_play_obj_.get(),
                                     renderer_ ? &renderer_->calc() : nullptr);
  if (converter.error()) {
    display_error("Snapshot error", *converter.error());
    return;
  }
  converter.process_for_frame(current_frame);
  if (converter.error()) {
    display_error("Snapshot error", *converter.error());
    return;
  }
  display_info("Snapshot creation", "Snapshot created at :\n" + converter.target_path().value_or(""));
}

void MainController::viewControlsRightClicSnapshot(const ui::MouseEvent& event) {
  ui::Window* window = main_window();
  if (!window || !ui_controls) return;
  auto* menu = new ui::ContextMenu(snapshot_context_menu_desc());
  menu->popup_for(*ui_controls, ui_controls->convert_from_window(event.location_in_window));
}

ui::MenuDesc MainController::snapshot_context_menu_desc() {
  ui::MenuDesc desc{"Snapshot Context Menu", {}};
  desc.items.push_back(plain_item("Snapshot parameters...", [this](int64_t) { act_context_menu_snapshot_params(); }));
  desc.items.back().handle = "snapshot_params";
  return desc;
}

// ---- the "View Parameters" context menu

void MainController::show_view_context_menu(const ui::MouseEvent& event) {
  if (!ui_video) return;
  // Owned by the window system until it closes; built from the state of this moment.
  auto* menu = new ui::ContextMenu(view_context_menu_desc());
  menu->popup_for(*ui_video, ui_video->convert_from_window(event.location_in_window));
}

ui::MenuDesc MainController::view_context_menu_desc() {
  const GlobalSettings& s = *settings_;
  const bool crop_box = file_play_obj_ && file_play_obj_->have_crop_box_metadata();
  ui::MenuDesc desc{"View Parameters", {}};
  auto& items = desc.items;

  items.push_back(plain_item(is_controls_display ? "Hide controls" : "Show controls",
                             [this](int64_t) { act_menu_show_hide_controls(); }));
  items.back().handle = "controls";

  ui::MenuItemDesc guides;
  guides.title = "Guides";
  guides.handle = "guides";
  guides.submenu.push_back(plain_item("Safe area", [this](int64_t) { act_menu_show_hide_safe_area(); },
                                      s.is_safe_area_visible()));
  guides.submenu.push_back(plain_item("Video area", [this](int64_t) { act_menu_show_hide_video_area(); },
                                      s.is_video_area_visible()));
  guides.submenu.push_back(plain_item("Crop Box Display Window area",
                                      [this](int64_t) { act_menu_show_hide_cropbox_display_area(); },
                                      s.is_display_window_area_visible(), crop_box));
  for (size_t i = 0; i < guides.submenu.size(); ++i) guides.submenu[i].tag = static_cast<int64_t>(i);
  items.push_back(std::move(guides));

  const int64_t crop_mode = renderer_ && renderer_->get_cropbox_display_mode() != 0 ? 1 : 0;
  items.push_back(choice_submenu("Crop Box Display Mode", {"File", "Position file in Display Window"}, crop_mode,
                                 [this](int64_t tag) { act_menu_cropbox_display_mode(tag); }));
  items.back().enabled = crop_box;
  items.back().handle = "cropbox_mode";

  items.push_back(choice_submenu("Background", {"Black", "White", "Custom Color", "Checkerboard", "Custom Checkerboard"},
                                 background_item_for_mode(renderer_ ? renderer_->get_background_mode() : 0),
                                 [this](int64_t tag) { act_menu_bg(tag); }));
  items.back().handle = "background";

  items.push_back(choice_submenu("Alpha Mode", {"Premultiply Black", "Straight"},
                                 renderer_ && renderer_->get_alpha_mode() != 0 ? 1 : 0,
                                 [this](int64_t tag) { act_menu_alpha_mode(tag); }));
  items.back().handle = "alpha";

  const uint32_t fps_mode = file_play_obj_ ? file_play_obj_->get_fps_mode() : 0;
  items.push_back(choice_submenu("Interpret Fps", std::vector<std::string>(std::begin(kFpsTitles), std::end(kFpsTitles)),
                                 fps_mode >= 1 && fps_mode <= 9 ? fps_mode : 0,
                                 [this](int64_t tag) { act_menu_fps_mode(tag); }));
  items.back().handle = "fps";

  const uint32_t channels = renderer_ ? renderer_->get_channel_mode() : 0;
  items.push_back(choice_submenu("Channels", {"RGBA", "RGB", "Alpha"}, channels == 1 || channels == 2 ? channels : 0,
                                 [this](int64_t tag) { act_menu_channels(tag); }));
  items.back().handle = "channels";

  const uint32_t scaling = renderer_ ? renderer_->get_scaling_quality() : 1;
  items.push_back(choice_submenu("Scaling Quality", {"Low (Nearest)", "Normal (Bilinear)", "High (Bicubic)"},
                                 scaling == 1 || scaling == 2 ? scaling : 0,
                                 [this](int64_t tag) { act_menu_scaling(tag); }));
  items.back().handle = "scaling";

  static const std::vector<std::string> kNoZoom;
  items.push_back(choice_submenu("Zoom", renderer_ ? renderer_->get_array_str_menu_zoom() : kNoZoom,
                                 renderer_ ? renderer_->get_zoom_mode_for_menu() : -1,
                                 [this](int64_t tag) { act_menu_zoom(tag); }));
  items.back().handle = "zoom";

  items.push_back(plain_item("Center video", [this](int64_t) { act_menu_center_video(); }));
  items.back().handle = "center";

  // Every item of a submenu is found by its menu's handle and its position.
  for (auto& item : items)
    for (size_t i = 0; i < item.submenu.size(); ++i)
      item.submenu[i].handle = item.handle + "_" + std::to_string(i);
  return desc;
}

}  // namespace pelmo::app
