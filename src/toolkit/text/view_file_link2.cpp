/*
 * Turns a path, a type, a custom name and a several-values mark into one displayed text, and turns
 * a click into revealing, opening or choosing a path. The setters store their state and call
 * refresh_content, which rebuilds text_ for draw to paint. Clicks work on filepath_, not on the
 * shown text. A newly chosen path arrives later through a callback, which updates the link before
 * telling the delegate.
 */
#include "toolkit/text/view_file_link2.h"

#include <filesystem>

#include "platform/ui/draw_context.h"
#include "platform/ui/system_dialogs.h"
#include "platform/ui/window.h"

namespace pelmo::toolkit {

namespace {

const ui::TextStyle& link_text_style() {
  static const ui::TextStyle style = [] {
    ui::TextStyle s;
    // The style is built once, on first use, and shared by the links; a font that cannot be found
    // is replaced by the system font at the same size.
    s.font = ui::Font::named_logged("Roboto-LightItalic", 14, false).value_or(ui::Font::system(14));
    s.color = palette::kLinkText;
    s.alignment = ui::TextAlignment::Left;
    s.truncation = ui::Truncation::Middle;
    return s;
  }();
  return style;
}

// The last component, ignoring trailing slashes ("/a/b/" gives "b", "/" gives "/").
std::string last_component(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
  // filename() of the root is empty, so the root is returned as it stands.
  if (trimmed == "/") return trimmed;
  return std::filesystem::path(trimmed).filename().string();
}

}  // namespace

ViewFileLink2::ViewFileLink2(ui::Rect frame, std::uint64_t type) : Control(frame), type_(type) {
  set_disabled_alpha(std::nullopt);  // only the text fades
  // The pointer's entry and exit set the cursor.
  set_tracks_enter_exit(true);
  // Only the text's frame needs setting: with no path yet, the text is rightly empty.
  resize_content();
}

void ViewFileLink2::set_type(std::uint64_t type) {
  if (type == type_) return;
  type_ = type;
  refresh_content();
}

void ViewFileLink2::set_filepath(const std::optional<std::string>& path) {
  if (path && filepath_ && *path == *filepath_) return;
  filepath_ = path;
  refresh_content();
}

void ViewFileLink2::set_custom_name(const std::optional<std::string>& name) {
  custom_name_ = name;
  refresh_content();
}

void ViewFileLink2::set_is_multiple_val() {
  // The path is kept, so set_no_multiple_val can show it again.
  is_multiple_val_ = true;
  refresh_content();
}

void ViewFileLink2::set_no_multiple_val() {
  is_multiple_val_ = false;
  refresh_content();
}

void ViewFileLink2::enabled_state_changed(bool) { set_needs_display(); }

double ViewFileLink2::text_alpha() const { return is_enabled() ? 1.0 : kDisabledAlphaLabel; }

void ViewFileLink2::refresh_content() {
  // The order decides: the mark wins even without a path, and a custom name shows only when there
  // is one. For "/a/b/c.txt", type 0 shows "c.txt" and the other types the whole path.
  if (is_multiple_val_) {
    text_ = "<multiple values>";
  } else if (!filepath_) {
    text_.clear();
  } else if (custom_name_) {
    text_ = *custom_name_;
  } else if (type_ != kFileLinkNameRevealing) {
    text_ = *filepath_;
  } else {
    text_ = last_component(*filepath_);
  }
  set_needs_display();
}

void ViewFileLink2::resize_content() {
  text_frame_ = bounds();
  set_needs_display();
}

void ViewFileLink2::reveal_file() {
  if (type_ == kFileLinkPathInert || !filepath_) return;
  if (type_ == kFileLinkWebAddress) {
    ui::open_url(*filepath_);
    return;
  }
  // Passed on unchecked: a file that no longer exists is the file manager's business.
  ui::reveal_in_file_manager(*filepath_);
}

void ViewFileLink2::act_clic() {
  // A click cannot tell which of several paths is meant, so it does nothing. A direct call of
  // reveal_file skips this test.
  if (is_multiple_val_) return;
  if (type_ != kFileLinkPathChoosing) {
    reveal_file();
    return;
  }
  choose_new_path();
}

void ViewFileLink2::choose_new_path() {
  ui::SavePanelOptions options;
  // For "/a/b/c.txt" the panel is given the folder "/a/b" and the name "c.txt"; without a path the
  // options keep their defaults.
  if (filepath_) {
    const std::filesystem::path current(*filepath_);
    options.start_folder = current.parent_path().string();
    options.default_name = current.filename().string();
  }
  // The link may be destroyed before the panel answers, so the callback holds it weakly and gives
  // up when it is gone.
  ui::WeakRef<ViewFileLink2> self(this);
  ui::run_save_panel(host_window(), options, [self](int response, std::string path) {
    ViewFileLink2* link = self.get();
    if (!link || response != ui::kResponseOk) return;
    // Choosing the current path again is not reported as a change.
    if (link->filepath_ && *link->filepath_ == path) return;
    // Stored first, so a delegate that reads filepath() finds the new path.
    link->set_filepath(path);
    if (ViewFileLink2Delegate* delegate = link->delegate_.get())
      delegate->ViewFileLink2_ChooseNewPath(link->tag_view(), path);
  });
}

void ViewFileLink2::draw(ui::DrawContext& context) {
  if (text_.empty()) return;
  // Saving and restoring keeps the faded alpha from reaching later drawing.
  context.save();
  context.set_alpha(text_alpha());
  context.draw_text(text_, text_frame_, link_text_style());
  context.restore();
}

bool ViewFileLink2::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewFileLink2::mouse_up(const ui::MouseEvent& event) {
  // Other buttons are taken as well, but do nothing.
  if (event.button == ui::MouseButton::Left) act_clic();
  return true;
}

void ViewFileLink2::mouse_entered(const ui::MouseEvent& event) {
  Control::mouse_entered(event);
  set_cursor_shape(ui::CursorShape::PointingHand);
}

void ViewFileLink2::mouse_exited(const ui::MouseEvent& event) {
  Control::mouse_exited(event);
  set_cursor_shape(ui::CursorShape::Arrow);
}

}  // namespace pelmo::toolkit
