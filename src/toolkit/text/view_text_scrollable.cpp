/*
 * A dark panel around one rich-text view, which holds all the text. Line helpers turn plain
 * strings into styled runs and append them, while the getters read the text back from that view,
 * so the panel keeps no copy to hold in step. Most methods use the view without a null check,
 * relying on the constructor having created it.
 */
#include "toolkit/text/view_text_scrollable.h"

#include "platform/ui/layer.h"
#include "platform/ui/rtf_writer.h"

namespace pelmo::toolkit {
namespace {

constexpr const char* kLogFont = "Roboto-Regular";
constexpr double kMainSize = 14;
constexpr double kSmallSize = 12;

}  // namespace

ViewTextScrollable::ViewTextScrollable(ui::Rect frame) : ui::View(frame) {
  layer().set_background_color(ui::Color::rgb255(50, 64, 77));
  // Takes the panel's bounds rather than its frame, because a subview is placed in its parent's
  // coordinates.
  ui_text_view = new ViewTextView(bounds());
  add_subview(ui_text_view);
}

void ViewTextScrollable::set_background_color(ui::Color color) {
  layer().set_background_color(color);
}

void ViewTextScrollable::clear_content() {
  ui_text_view->clear();
  resize_view();
}

// Replaces the whole content with a single white run at size 15, which is neither the main nor the
// small line size. An empty text leaves no run at all.
void ViewTextScrollable::set_string(const std::string& text) {
  ui_text_view->clear();
  if (!text.empty()) ui_text_view->append_run({text, kLogFont, 15, {1, 1, 1, 1}});
}

// The break goes before every line but the first, so {"a", "b"} becomes "a\nb" with no trailing
// break. An empty list joins to an empty text and just clears the log.
void ViewTextScrollable::set_string_from_arr(const std::vector<std::string>& lines) {
  std::string joined;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i) joined += "\n";
    joined += lines[i];
  }
  set_string(joined);
}

std::string ViewTextScrollable::get_string_value() const { return ui_text_view->plain_text(); }

std::vector<std::string> ViewTextScrollable::get_string_value_as_arr() const {
  const std::string text = get_string_value();
  std::vector<std::string> parts;
  std::size_t begin = 0;
  // The loop runs one step past the last character so that the final piece is pushed too. For
  // "a\nb\n" the breaks at 1 and 3 push "a" and "b", and i = 4 pushes "". An empty text therefore
  // yields one empty string, not an empty list.
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || text[i] == '\n') {
      parts.push_back(text.substr(begin, i - begin));
      begin = i + 1;
    }
  }
  return parts;
}

void ViewTextScrollable::add_attribut_str(const std::vector<ui::TextRun>& runs) {
  for (const auto& run : runs) ui_text_view->append_run(run);
}

void ViewTextScrollable::add_attribut_str_at_start(const std::vector<ui::TextRun>& runs) {
  // Inserting each run at the start in reverse order keeps the runs' own order.
  for (auto it = runs.rbegin(); it != runs.rend(); ++it) ui_text_view->insert_run_at_start(*it);
}

void ViewTextScrollable::add_styled_line(const std::string& text, double size,
                                         bool with_line_return) {
  // A missing bundle font still appends the line: the log draws it in the default font.
  ui_text_view->append_run({add_opt_line_return(text, with_line_return), kLogFont, size, {1, 1, 1, 1}});
}

void ViewTextScrollable::add_main_line(const std::string& text, bool with_line_return) {
  add_styled_line(text, kMainSize, with_line_return);
}

void ViewTextScrollable::add_small_line(const std::string& text, bool with_line_return) {
  add_styled_line(text, kSmallSize, with_line_return);
}

// The flag applies to each line separately: with false, {"a", "b"} is appended as "ab" on one
// line.
void ViewTextScrollable::add_main_line_from_arr(const std::vector<std::string>& lines,
                                                bool with_line_return) {
  for (const auto& line : lines) add_main_line(line, with_line_return);
}

void ViewTextScrollable::add_small_line_from_arr(const std::vector<std::string>& lines,
                                                 bool with_line_return) {
  for (const auto& line : lines) add_small_line(line, with_line_return);
}

std::string ViewTextScrollable::add_opt_line_return(const std::string& text, bool add_line_return) {
  return add_line_return ? text + "\n" : text;
}

std::string ViewTextScrollable::get_rtf_data(bool force_black) const {
  return ui::rtf_from_runs(ui_text_view->runs(), force_black);
}

// Only the width follows the panel; the text view keeps its position and height.
void ViewTextScrollable::update_content_view_width() {
  const ui::Rect f = ui_text_view->frame();
  ui_text_view->set_frame({f.x, f.y, bounds().width, f.height});
}

void ViewTextScrollable::resize_view() {
  ui_text_view->set_frame(bounds());
  update_content_view_width();
}

bool ViewTextScrollable::is_vertical_scroller_shown() const {
  // The comparison is strict: in a panel 200 high, a text of exactly 200 needs no scroller.
  return ui_text_view->height_for_width(bounds().width) > bounds().height;
}

// A text that fits has nowhere to scroll: the end is the top. Measuring the text first
// would lay out the whole report again at every batch of lines an analysis appends.
void ViewTextScrollable::scroll_to_bottom() { ui_text_view->scroll_to_end(); }

}  // namespace pelmo::toolkit
