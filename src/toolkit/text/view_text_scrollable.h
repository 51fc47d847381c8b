// The scrolling log of the analysis dialogs and of the hardware panel: a dark panel
// holding a rich-text view. Owners append lines in two styles (main: Roboto 14, small:
// Roboto 12, both white) or runs of their own, and export the whole text as RTF for
// the report files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/view.h"
#include "toolkit/text/view_text_view.h"

namespace pelmo::toolkit {

class ViewTextScrollable : public ui::View {
 public:
  explicit ViewTextScrollable(ui::Rect frame);

  ViewTextView* ui_text_view = nullptr;  // owned as a subview
  std::uint64_t tag_view = 0;

  void set_edit_on_clic(bool on) { ui_text_view->set_edit_on_clic(on); }
  void enable_text_edition() { ui_text_view->enable_text_edition(); }
  void disable_text_edition() { ui_text_view->disable_text_edition(); }
  void set_editable_state(bool editable) { ui_text_view->set_editable_state(editable); }
  void set_background_color(ui::Color color);

  void clear_content();
  void set_string(const std::string& text);
  void set_string_from_arr(const std::vector<std::string>& lines);
  std::string get_string_value() const;
  // The text split at every "\n" (a text ending in a line break ends with "").
  std::vector<std::string> get_string_value_as_arr() const;

  // An attributed string is a list of runs, each with its font, size and colour.
  void add_attribut_str(const std::vector<ui::TextRun>& runs);
  void add_attribut_str_at_start(const std::vector<ui::TextRun>& runs);
  void add_main_line(const std::string& text, bool with_line_return);
  void add_small_line(const std::string& text, bool with_line_return);
  void add_main_line_from_arr(const std::vector<std::string>& lines, bool with_line_return);
  void add_small_line_from_arr(const std::vector<std::string>& lines, bool with_line_return);
  static std::string add_opt_line_return(const std::string& text, bool add_line_return);

  bool have_text() const { return ui_text_view->has_text(); }
  // The whole text as an RTF document; `force_black` writes every run in black.
  std::string get_rtf_data(bool force_black) const;

  void resize_view();
  void update_content_view_width();
  void scroll_to_bottom();
  // The vertical scroller shows only while the text is higher than the log.
  bool is_vertical_scroller_shown() const;

 private:
  void add_styled_line(const std::string& text, double size, bool with_line_return);
};

}  // namespace pelmo::toolkit
