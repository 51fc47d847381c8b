// DialogShortcuts: a resizable panel listing the player's keyboard and mouse shortcuts in
// three columns ("Navigation", "View", "Pan / Zoom") over a background picture, in a
// scroll container that scrolls both ways. Its content is at most 1280 x 720 points (less
// on a smaller screen) and the panel never grows beyond its first size; whatever the
// window does not show is reached by scrolling.
//
//   auto panel = DialogShortcuts::init_dialog();
//   panel->make_key_and_order_front();
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/window.h"

namespace pelmo::toolkit {
class ViewSimpleScroll;
class View_SimpleImage;
}

namespace pelmo::app {

// Where the three columns start in a panel `width` points wide: the View column at
// round(width / 2 - 150), but never over the Navigation column (x 50, 400 wide); Pan / Zoom
// at 840, but never closer than 350 to the View column.
struct ShortcutColumns {
  double navigation = 50, view = 0, pan_zoom = 0;
};
ShortcutColumns shortcut_columns(double width);

class DialogShortcuts : public ui::Window {
 public:
  static constexpr double kMaxWidth = 1280, kMaxHeight = 720;
  static constexpr double kColumnsTop = 250;

  // The panel centred on the main screen. Never null.
  static std::unique_ptr<DialogShortcuts> init_dialog();
  ~DialogShortcuts() override;

  // Adds one column: a header with `title`, then one line per text, each `width` wide,
  // from the top-left corner (x, y) of the scroll's content.
  void create_label_group(const std::string& title, std::uint64_t width,
                          const std::vector<std::string>& lines, double x, double y);

  // The scroll container takes the panel's content bounds and lays itself out; runs at
  // every resize of the panel.
  void resize_window();

  toolkit::ViewSimpleScroll* ui_scroll() const { return ui_scroll_; }
  void set_ui_scroll(toolkit::ViewSimpleScroll* scroll) { ui_scroll_ = scroll; }

 private:
  explicit DialogShortcuts(ui::Size content_size);
  // The scroll's content covers the background and every label.
  void fit_content_to_labels();

  toolkit::ViewSimpleScroll* ui_scroll_ = nullptr;
  toolkit::View_SimpleImage* background_ = nullptr;
  ui::Size content_extent_{0, 0};
};

}  // namespace pelmo::app
