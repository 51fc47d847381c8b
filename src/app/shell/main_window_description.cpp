/*
 * Builds the player's main window, its menu bar and its controller, and ties them together. The
 * menu is first written as plain descriptions whose actions call the controller; a ui::MenuBar is
 * made from them, and the controller's menu fields are then filled by looking items up by their
 * handle strings. A handle is therefore the link between the menu text and a field, and must be
 * spelled the same in both places. The constructor runs these steps in a fixed order, and the
 * destructor takes the objects down explicitly.
 */
#include "app/shell/main_window_description.h"

#include <string>
#include <utility>

#include "platform/ui/application.h"
#include "playback/player_video_draw_calc.h"

namespace pelmo::app {
namespace {

using Action = std::function<void(std::int64_t)>;

// The handle is what connect_menu_outlets later finds the item by, and the tag is the number that
// tells apart items sharing one action. An item with an action of its own can leave the tag at 0.
ui::MenuItemDesc item(const std::string& title, Action action, const std::string& handle = {},
                      std::int64_t tag = 0, const std::string& shortcut = {}) {
  ui::MenuItemDesc d;
  d.title = title;
  d.action = std::move(action);
  d.handle = handle;
  d.tag = tag;
  d.shortcut = shortcut;
  return d;
}

// A submenu's own entry gets no action, and needs a handle only if the controller must reach the
// entry itself, as with "menu_cropBoxDisplayMode".
ui::MenuItemDesc submenu(const std::string& title, std::vector<ui::MenuItemDesc> items,
                         const std::string& handle = {}) {
  ui::MenuItemDesc d;
  d.title = title;
  d.handle = handle;
  d.submenu = std::move(items);
  return d;
}

// Items that send one action, each with its position as tag.
std::vector<ui::MenuItemDesc> tagged_items(const std::vector<std::pair<std::string, std::string>>& titles_handles,
                                           const Action& action) {
  std::vector<ui::MenuItemDesc> out;
  // The position is the value the controller receives, so the order of a list is part of its
  // meaning: in Channels, RGBA is 0, RGB is 1 and Alpha is 2. Moving or inserting an entry changes
  // the tags of those after it, and the controller's method must change with it.
  for (size_t i = 0; i < titles_handles.size(); ++i)
    out.push_back(item(titles_handles[i].first, action, titles_handles[i].second, static_cast<std::int64_t>(i)));
  return out;
}

// The application's command: its key quits from any window of the player, sheets and
// panels too.
ui::MenuItemDesc quit_item() {
  // Quit goes to the application and not to the controller, so this lambda captures nothing.
  ui::MenuItemDesc d = item("Quit", [](std::int64_t) { ui::Application::shared().terminate(); }, "menu_quit", 0,
                            "Ctrl+Q");
  d.application_wide = true;
  return d;
}

}  // namespace

std::vector<ui::MenuDesc> player_menu_bar(MainController& c) {
  // The lambdas below copy this pointer and do not own the controller, so it must stay alive at
  // the same address for as long as an item can be chosen.
  MainController* m = &c;
  std::vector<ui::MenuDesc> bar;

  bar.push_back({"File",
                 {item("Open...", [m](std::int64_t) { m->openDocument(); }, "menu_open", 0, "Ctrl+O"),
                  ui::MenuItemDesc::separator_item(),
                  item("Preferences...", [m](std::int64_t) { m->act_menu_prefs(); }, "menu_prefs"),
                  ui::MenuItemDesc::separator_item(),
                  quit_item()}});

  std::vector<std::pair<std::string, std::string>> zoom;
  // Handles pair with the titles from gpu_canvas_menu_zoom_strings() by position, so both lists
  // must keep the same order. The loop ends with the shorter one: an eighth title would get no
  // menu item until a handle is added here, and no controller field until it is added to the
  // outlets table too.
  const char* const zoom_handles[] = {"menu_zoom_fit", "menu_zoom_12_5", "menu_zoom_25", "menu_zoom_50",
                                      "menu_zoom_100", "menu_zoom_200",  "menu_zoom_400"};
  const auto& zoom_titles = gpu_canvas_menu_zoom_strings();
  for (size_t i = 0; i < zoom_titles.size() && i < std::size(zoom_handles); ++i)
    zoom.emplace_back(zoom_titles[i], zoom_handles[i]);
  std::vector<std::pair<std::string, std::string>> fps;
  const char* const fps_titles[] = {"Same as source", "23.98", "24", "25", "29.97", "30", "48", "50", "59.94", "60"};
  // The handle carries the same index that tagged_items later gives as tag: "23.98" is entry 1, so
  // it becomes "menu_fps_1" with tag 1. Index 0 is the source's own rate.
  for (size_t i = 0; i < std::size(fps_titles); ++i) fps.emplace_back(fps_titles[i], "menu_fps_" + std::to_string(i));

  // The handles in this menu are matched by the table in connect_menu_outlets, apart from the
  // frame rates, which are matched by their numbered names. A renamed handle has to be changed
  // there as well.
  bar.push_back(
      {"View",
       {item("Show informations", [m](std::int64_t) { m->act_menu_show_hide_information(); }, "menu_showHide_info", 0,
             "Ctrl+I"),
        item("Hide controls", [m](std::int64_t) { m->act_menu_show_hide_controls(); }, "menu_showHideControls"),
        ui::MenuItemDesc::separator_item(),
        submenu("Guides",
                {item("Safe area", [m](std::int64_t) { m->act_menu_show_hide_safe_area(); }, "menu_safeArea"),
                 item("Video area", [m](std::int64_t) { m->act_menu_show_hide_video_area(); }, "menu_videoArea"),
                 item("Crop Box Display Window area",
                      [m](std::int64_t) { m->act_menu_show_hide_cropbox_display_area(); },
                      "menu_cropBoxDisplayWindowArea")}),
        submenu("Crop Box Display Mode",
                tagged_items({{"File", "menu_cropBoxDisplay_VideoData"},
                              {"Position file in Display Window", "menu_cropBoxDisplay_VideoDataInsideDisplayWindow"}},
                             [m](std::int64_t tag) { m->act_menu_cropbox_display_mode(tag); }),
                "menu_cropBoxDisplayMode"),
        ui::MenuItemDesc::separator_item(),
        submenu("Background", tagged_items({{"Black", "menu_bg_black"},
                                            {"White", "menu_bg_white"},
                                            {"Custom Color", "menu_bg_custom_color"},
                                            {"Checkerboard", "menu_bg_checkerboard"},
                                            {"Custom Checkerboard", "menu_bg_custom_checkerboard"}},
                                           [m](std::int64_t tag) { m->act_menu_bg(tag); })),
        submenu("Alpha Mode",
                tagged_items({{"Premultiply Black", "menu_alpha_premult"}, {"Straight", "menu_alpha_straight"}},
                             [m](std::int64_t tag) { m->act_menu_alpha_mode(tag); })),
        submenu("Channels", tagged_items({{"RGBA", "menu_channels_rgba"},
                                          {"RGB", "menu_channels_rgb"},
                                          {"Alpha", "menu_channels_alpha"}},
                                         [m](std::int64_t tag) { m->act_menu_channels(tag); })),
        submenu("Scaling Quality", tagged_items({{"Low (Nearest)", "menu_scaling_nearest"},
                                                 {"Normal (Bilinear)", "menu_scaling_linear"},
                                                 {"High (Bicubic)", "menu_scaling_bicubic"}},
                                                [m](std::int64_t tag) { m->act_menu_scaling(tag); })),
        submenu("Interpret Fps", tagged_items(fps, [m](std::int64_t tag) { m->act_menu_fps_mode(tag); })),
        ui::MenuItemDesc::separator_item(),
        submenu("Zoom", tagged_items(zoom, [m](std::int64_t tag) { m->act_menu_zoom(tag); })),
        item("Center video", [m](std::int64_t) { m->act_menu_center_video(); }, "menu_center_video")}});

  // These items only start an action; their handles have no field in the outlets table, unlike the
  // two of the Window menu.
  bar.push_back({"Tools",
                 {item("File test...", [m](std::int64_t) { m->act_menu_file_test(); }, "menu_file_test"),
                  item("Audio Analyse...", [m](std::int64_t) { m->act_menu_audio_analyse(); }, "menu_audio_analyse"),
                  item("Benchmark...", [m](std::int64_t) { m->act_menu_benchmark(); }, "menu_benchmark"),
                  ui::MenuItemDesc::separator_item(),
                  item("Hardware informations...", [m](std::int64_t) { m->act_menu_hardware_info(); },
                       "menu_hardware_info")}});

  bar.push_back({"Window",
                 {item("Audio Meters", [m](std::int64_t) { m->act_menu_audio_meters(); }, "menu_showHide_AudioMeters"),
                  item("Audio Mapping", [m](std::int64_t) { m->act_menu_audio_mapping(); },
                       "menu_showHide_AudioMapping")}});

  bar.push_back({"Help",
                 {item("Keyboard Shortcuts", [m](std::int64_t) { m->act_menu_shortcuts(); }, "menu_shortcuts"),
                  item("About Pelmo HAP Player", [m](std::int64_t) { m->act_menu_about(); }, "menu_about")}});
  return bar;
}

// Pairs a pointer to a controller field with the handle of its item, so that one loop can fill
// them all. A new item that the controller must reach needs a field, a handle in player_menu_bar
// and a row here.
void connect_menu_outlets(MainController& c, const ui::MenuBar& bar) {
  const std::pair<ui::MenuItem MainController::*, const char*> outlets[] = {
      {&MainController::menu_showHide_info, "menu_showHide_info"},
      {&MainController::menu_showHideControls, "menu_showHideControls"},
      {&MainController::menu_safeArea, "menu_safeArea"},
      {&MainController::menu_videoArea, "menu_videoArea"},
      {&MainController::menu_cropBoxDisplayWindowArea, "menu_cropBoxDisplayWindowArea"},
      {&MainController::menu_cropBoxDisplayMode, "menu_cropBoxDisplayMode"},
      {&MainController::menu_cropBoxDisplay_VideoData, "menu_cropBoxDisplay_VideoData"},
      {&MainController::menu_cropBoxDisplay_VideoDataInsideDisplayWindow,
       "menu_cropBoxDisplay_VideoDataInsideDisplayWindow"},
      {&MainController::menu_bg_black, "menu_bg_black"},
      {&MainController::menu_bg_white, "menu_bg_white"},
      {&MainController::menu_bg_custom_color, "menu_bg_custom_color"},
      {&MainController::menu_bg_checkerboard, "menu_bg_checkerboard"},
      {&MainController::menu_bg_custom_checkerboard, "menu_bg_custom_checkerboard"},
      {&MainController::menu_alpha_premult, "menu_alpha_premult"},
      {&MainController::menu_alpha_straight, "menu_alpha_straight"},
      {&MainController::menu_channels_rgba, "menu_channels_rgba"},
      {&MainController::menu_channels_rgb, "menu_channels_rgb"},
      {&MainController::menu_channels_alpha, "menu_channels_alpha"},
      {&MainController::menu_scaling_nearest, "menu_scaling_nearest"},
      {&MainController::menu_scaling_linear, "menu_scaling_linear"},
      {&MainController::menu_scaling_bicubic, "menu_scaling_bicubic"},
      {&MainController::menu_center_video, "menu_center_video"},
      {&MainController::menu_zoom_fit, "menu_zoom_fit"},
      {&MainController::menu_zoom_12_5, "menu_zoom_12_5"},
      {&MainController::menu_zoom_25, "menu_zoom_25"},
      {&MainController::menu_zoom_50, "menu_zoom_50"},
      {&MainController::menu_zoom_100, "menu_zoom_100"},
      {&MainController::menu_zoom_200, "menu_zoom_200"},
      {&MainController::menu_zoom_400, "menu_zoom_400"},
      {&MainController::menu_showHide_AudioMeters, "menu_showHide_AudioMeters"},
      {&MainController::menu_showHide_AudioMapping, "menu_showHide_AudioMapping"},
  };
  for (const auto& [field, handle] : outlets) c.*field = bar.item(handle);
  // Emptied first, so that a second call replaces the ten entries instead of making twenty.
  c.menu_fps_items.clear();
  // The count must match the ten titles in player_menu_bar. An item's index in this vector equals
  // its tag, so menu_fps_items[3] is "25", the item that sends 3.
  for (int i = 0; i < 10; ++i) c.menu_fps_items.push_back(bar.item("menu_fps_" + std::to_string(i)));
}

// The order matters: the window exists before it is registered and given to the delegate, and the
// controller exists before the menu, whose actions point to it.
MainWindowDescription::MainWindowDescription(MainControllerEnvironment env) {
  app_delegate_.install();
  main_window_ = std::make_unique<ui::Window>(ui::Size{1280, 720});
  ui::Application::shared().add_window(main_window_.get());
  app_delegate_.setWindow(main_window_.get());
  controller_ = std::make_unique<MainController>(std::move(env));
  main_window_->set_delegate(controller_.get());
  // Made with new because set_menu_bar takes ownership; the raw pointer stays usable for the
  // outlets as long as the window keeps this bar.
  auto* bar = new ui::MenuBar(player_menu_bar(*controller_));
  main_window_->set_menu_bar(bar);  // the window owns it
  connect_menu_outlets(*controller_, *bar);
  // Comes last, so that the controller wakes with its window and its menu fields already in place.
  controller_->awakeFromNib();
}

MainWindowDescription::~MainWindowDescription() {
  // The controller gets this call while the window, the menu and the application handlers are all
  // still there.
  controller_->viewWillDisappear();
  ui::Application::shared().set_handlers({});  // they call the delegate, which goes now
  // The explicit resets fix the order whatever the order of the members in the class: the
  // controller goes while the window still exists, and the window then takes its menu bar with it.
  controller_.reset();
  main_window_.reset();
}

}  // namespace pelmo::app
