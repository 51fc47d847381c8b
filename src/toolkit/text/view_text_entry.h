// ViewTextEntry: the toolkit's field for typed values (the value fields of the spin boxes,
// the editable time field). A borderless dark field with white text in "Roboto-Regular"
// 14, centred vertically. A click on a read-only entry does not start editing: it is
// reported to the owner, which may make the entry editable and call enter_in_edit(); with
// set_edit_on_clic(true) a click on a read-only entry makes it editable and starts the
// edit, and the end of that edit makes it read-only again. A disabled entry (alpha 0.6)
// ignores clicks entirely.
//
// The end of an edit goes to the entry's text delegate. By default that is the entry
// itself, which reports ViewTextEntry_EndEdit to its delegate; an owner that sets itself
// as the text delegate (set_text_delegate) handles the end of editing, and every change
// of the text while editing, itself, and ViewTextEntry_EndEdit is then never sent.
//
//   auto* entry = new ViewTextEntry({0, 0, 80, 25});
//   entry->disable_text_edition();        // every owner chooses right after creation
//   entry->set_delegate_view(this);
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/ui/text_field.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {

class ViewTextEntry;

// What the owner of an entry hears from it.
class ViewTextEntryDelegate : public virtual DelegateProtocol {
 public:
  // A click on an enabled entry, with the device-independent modifier flags.
  virtual void ViewTextEntry_Clic(long tag_view, std::uint64_t modifiers) = 0;
  // The end of an edit, when the entry is its own text delegate. Optional.
  virtual void ViewTextEntry_EndEdit(long /*tag_view*/) {}
};

// The text delegate: the changes of the text while editing and the end of the edit.
class ControlTextEditingDelegate : public virtual DelegateProtocol {
 public:
  virtual void controlTextDidChange(ViewTextEntry& /*entry*/) {}
  virtual void controlTextDidEndEditing(ViewTextEntry& /*entry*/) {}
};

class ViewTextEntry : public ControlView<ui::TextField>, public ControlTextEditingDelegate {
 public:
  explicit ViewTextEntry(ui::Rect frame);

  void set_delegate_view(ViewTextEntryDelegate* delegate) { delegate_view_ = delegate; }
  ViewTextEntryDelegate* delegate_view() const { return delegate_view_.get(); }
  // Another text delegate in place of the entry itself; null gives it back to the entry.
  void set_text_delegate(ControlTextEditingDelegate* delegate);
  ControlTextEditingDelegate* text_delegate() const;

  // ---- look
  void set_alignment_to_center() { set_alignment(ui::TextAlignment::Center); }
  void set_color_enable();   // white text
  void set_color_disable();  // grey text
  void set_background_color(ui::Color color);

  // ---- editing
  // Whether the entry may be edited. The field's editor is live only during an edit, so
  // that every click outside an edit comes to the entry and its owner. A click on an
  // editable, enabled entry makes it the window's first responder, which starts the edit.
  bool is_editable() const { return editable_; }
  bool is_edit_on_clic() const { return is_edit_on_clic_; }
  void set_edit_on_clic(bool on) { is_edit_on_clic_ = on; }
  void enable_text_edition();
  // Not editable; an edit in progress ends (the window's first responder is cleared).
  void disable_text_edition();
  // The entry becomes its window's first responder, which starts an edit when it is
  // editable.
  void enter_in_edit();

  // Inserts at the caret while editing (replacing the selection, the caret ending after
  // the inserted text); appends to a read-only entry. See the .cpp for every case.
  void insert_str_at_cursor(const std::string& text);
  // Start of the selection while editing, 0 otherwise (characters).
  std::size_t get_cursor_pos() const;
  bool is_cursor_at_end() const;
  bool have_selected_text() const;

  // The entry as its own text delegate.
  void controlTextDidEndEditing(ViewTextEntry& entry) override;

  bool accepts_first_responder() const override { return editable_ && is_enabled(); }
  bool is_tab_stop() const override { return editable_; }
  void become_first_responder() override;

 protected:
  bool mouse_down(const ui::MouseEvent& event) override;

 private:
  WeakDelegate<ViewTextEntryDelegate> delegate_view_;
  WeakDelegate<ControlTextEditingDelegate> text_delegate_;  // empty: the entry itself
  bool replaced_text_delegate_ = false;
  bool editable_ = false;
  bool is_edit_on_clic_ = false;
};

}  // namespace pelmo::toolkit
