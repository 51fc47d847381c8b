#include "app/windows/dialog_shortcuts.h"

#include <algorithm>

#include "app/windows/shortcut_lists.h"
#include "platform/ui/screens.h"
#include "platform/ui/view.h"
#include "toolkit/containers/view_simple_scroll.h"
#include "toolkit/control/control_support.h"
#include "toolkit/images/view_simple_image.h"
#include "toolkit/text/view_label.h"

namespace pelmo::app {
namespace {

constexpr const char* kBackgroundPicture = "PLAYER_HAP_keyboard_SHORTCUTS_FOND.png";
const ui::Color kHeaderColor = ui::Color::rgb255(75, 161, 176);

template <std::size_t N>
std::vector<std::string> lines_of(const std::array<const char*, N>& list) {
  return {list.begin(), list.end()};
}

}  // namespace

ShortcutColumns shortcut_columns(double width) {
  // The View column stands in the middle of a wide panel; on a narrower one it keeps clear
  // of the Navigation column, and Pan / Zoom of it, as on a 1280-point screen (their lines
  // are centred in their columns): what the panel cannot show is reached by scrolling.
  ShortcutColumns x;
  x.view = std::max(toolkit::round_half_away(width / 2 - 150), x.navigation + 400);
  x.pan_zoom = std::max(840.0, x.view + 350);
  return x;
}

std::unique_ptr<DialogShortcuts> DialogShortcuts::init_dialog() {
  const ui::Rect placed = ui::centred_on_main_screen({kMaxWidth, kMaxHeight});
  auto panel = std::unique_ptr<DialogShortcuts>(new DialogShortcuts(placed.size()));
  panel->set_content_frame(placed);
  return panel;
}

DialogShortcuts::DialogShortcuts(ui::Size content_size)
    : ui::Window(content_size, /*flipped_content=*/true) {
  const double w = content_size.width, h = content_size.height;
  set_panel(true);
  set_resizable(true);
  set_title("Keyboard Shortcuts");
  set_escape_closes(true);
  set_content_max_size({w, h});

  ui_scroll_ = new toolkit::ViewSimpleScroll({0, 0, w, h});
  ui_scroll_->set_need_vertical_scroll(true);
  ui_scroll_->set_need_horizontal_scroll(true);
  content_view()->add_subview(ui_scroll_);

  background_ = new toolkit::View_SimpleImage({0, 0, w, h}, kBackgroundPicture);
  background_->set_mode(toolkit::kViewSimpleImageStretch);
  ui_scroll_->ui_content_view()->add_subview(background_);
  content_extent_ = {w, h};

  auto* title = new toolkit::ViewLabel({toolkit::round_half_away(w / 2 - 100), 160, 300, 40},
                                       "Keyboard Shortcuts", 9);
  title->set_alignment_to_center();
  ui_scroll_->ui_content_view()->add_subview(title);

  const ShortcutColumns x = shortcut_columns(w);
  create_label_group("Navigation", 400, lines_of(shortcut_lists::kNavigation), x.navigation, kColumnsTop);
  create_label_group("View", 400, lines_of(shortcut_lists::kView), x.view, kColumnsTop);
  create_label_group("Pan / Zoom", 350, lines_of(shortcut_lists::kPanZoom), x.pan_zoom, kColumnsTop);

  set_resize_handler([this] { resize_window(); });
  resize_window();
}

DialogShortcuts::~DialogShortcuts() = default;

void DialogShortcuts::create_label_group(const std::string& title, std::uint64_t width,
                                         const std::vector<std::string>& lines, double x, double y) {
  const double w = static_cast<double>(width);
  const double bottom = y + 20 + 25 * static_cast<double>(lines.size()) + 20;
  // Each list in a group of its own, named by its heading: a screen reader reads it line by
  // line under the heading, not across the columns.
  auto* column = new ui::View({x, y, w, bottom - y}, /*flipped=*/true);
  column->set_accessible_name(title);
  ui_scroll_->ui_content_view()->add_subview(column);
  auto* header = new toolkit::ViewLabel({0, 0, w, 20}, title, 10);
  header->set_text_color(kHeaderColor);
  header->set_alignment_to_center();
  column->add_subview(header);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    auto* line = new toolkit::ViewLabel({0, 20 + 25 * static_cast<double>(i + 1), w, 20}, lines[i], 1);
    line->set_alignment_to_center();
    column->add_subview(line);
  }
  // Columns that reach beyond the panel's first size (a small screen) stay reachable.
  content_extent_.width = std::max(content_extent_.width, x + w);
  content_extent_.height = std::max(content_extent_.height, bottom);
  fit_content_to_labels();
}

void DialogShortcuts::fit_content_to_labels() {
  background_->set_frame({0, 0, content_extent_.width, content_extent_.height});
  ui_scroll_->set_size_content_view(content_extent_);
}

void DialogShortcuts::resize_window() {
  ui_scroll_->set_frame(content_view()->bounds());
  ui_scroll_->resize_view();
}

}  // namespace pelmo::app
