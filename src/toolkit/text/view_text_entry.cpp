#include "toolkit/text/view_text_entry.h"

#include "platform/ui/window.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/resources/bundle_fonts.h"

namespace pelmo::toolkit {
namespace {

const ui::Color kGreyText{0.5, 0.5, 0.5, 1};

// Number of characters of a UTF-8 text (code points), as the caret counts them.
std::size_t char_count(const std::string& s) {
  std::size_t n = 0;
  for (unsigned char c : s)
    if ((c & 0xC0) != 0x80) ++n;
  return n;
}

}  // namespace

ViewTextEntry::ViewTextEntry(ui::Rect frame) : ControlView<ui::TextField>(frame) {
  set_text("textfield");
  set_disabled_alpha(kDisabledAlphaLabel);
  layer().set_background_color(palette::kControlBackground);
  ui::TextField::set_text_color(palette::kText);
  if (auto font = ui::Font::named_logged(kFontRegular, 14)) set_font(*font);
  on_text_changed = [this] {
    if (ControlTextEditingDelegate* d = text_delegate()) d->controlTextDidChange(*this);
  };
  on_end_editing = [this] {
    ui::TextField::set_editable(false);  // the editor rests until the next edit
    if (ControlTextEditingDelegate* d = text_delegate()) d->controlTextDidEndEditing(*this);
  };
}

void ViewTextEntry::set_text_delegate(ControlTextEditingDelegate* delegate) {
  text_delegate_ = delegate == this ? nullptr : delegate;
  replaced_text_delegate_ = text_delegate_.get() != nullptr;
}

ControlTextEditingDelegate* ViewTextEntry::text_delegate() const {
  // A replacement that has gone away leaves the entry without text delegate.
  if (replaced_text_delegate_) return text_delegate_.get();
  return const_cast<ViewTextEntry*>(this);
}

void ViewTextEntry::set_color_enable() { ui::TextField::set_text_color(palette::kText); }

void ViewTextEntry::set_color_disable() { ui::TextField::set_text_color(kGreyText); }

void ViewTextEntry::set_background_color(ui::Color color) { layer().set_background_color(color); }

void ViewTextEntry::enable_text_edition() { editable_ = true; }

void ViewTextEntry::disable_text_edition() {
  editable_ = false;
  ui::TextField::set_editable(false);  // an edit of the entry ends here
  end_text_editing();
}

void ViewTextEntry::enter_in_edit() {
  if (ui::Window* w = host_window())
    w->make_first_responder(this);
  else
    become_first_responder();
}

void ViewTextEntry::become_first_responder() {
  if (!editable_) return;
  ui::TextField::set_editable(true);
  ui::TextField::become_first_responder();
}

// Not editable: append. Editable and empty: the text becomes the insert. Otherwise the
// selection of the edit (start 0 when no edit runs) is replaced by the insert, the caret
// ending after it; a caret at the end appends.
void ViewTextEntry::insert_str_at_cursor(const std::string& s) {
  const std::string t = text();
  if (!is_editable()) {
    set_text(t + s);
    return;
  }
  if (t.empty()) {
    set_text(s);
    return;
  }
  const std::size_t p = selection_start();
  if (p < char_count(t)) {
    insert_at_caret(s);
    return;
  }
  set_text(t + s);
}

std::size_t ViewTextEntry::get_cursor_pos() const { return selection_start(); }

bool ViewTextEntry::is_cursor_at_end() const { return get_cursor_pos() == char_count(text()); }

bool ViewTextEntry::have_selected_text() const { return has_selection(); }

void ViewTextEntry::controlTextDidEndEditing(ViewTextEntry& entry) {
  if (&entry != this) return;
  if (is_edit_on_clic_) disable_text_edition();
  if (ViewTextEntryDelegate* d = delegate_view_.get()) d->ViewTextEntry_EndEdit(tag_view());
}

bool ViewTextEntry::mouse_down(const ui::MouseEvent& event) {
  if (!is_enabled()) return true;
  if (is_edit_on_clic_ && !is_editable()) {
    enable_text_edition();
    enter_in_edit();
  }
  if (ViewTextEntryDelegate* d = delegate_view_.get())
    d->ViewTextEntry_Clic(tag_view(), report_modifiers(event.modifiers));
  return true;
}

}  // namespace pelmo::toolkit
