// The toolkit's choice control: a dark box showing the name of the chosen item of its
// list, centred. It shows no list of its own: a click asks its owner to open a pop-up
// menu (SubMenuPresenter) and the owner writes the choice back; a Command-click steps to
// the next item and wraps, an Option-click returns to the default. Values set by code
// are shown without any report.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "toolkit/control/control.h"
#include "toolkit/menus/data_source_sub_menu.h"

namespace pelmo::toolkit {

class ViewCombobox2Delegate : public virtual DelegateProtocol {
 public:
  virtual ~ViewCombobox2Delegate() = default;
  // A plain click: the owner opens the pop-up for `data_source`.
  virtual void ViewCombobox2_Clic(long tag_view, const std::shared_ptr<DataSourceSubMenu>& data_source) = 0;
  // The user changed the value with a modifier click.
  virtual void ViewCombobox2_ValueChanged(long tag_view) = 0;
};

class ViewCombobox2 : public Control {
 public:
  explicit ViewCombobox2(ui::Rect frame);

  ViewCombobox2Delegate* delegate_view() const { return delegate_.get(); }
  void set_delegate_view(ViewCombobox2Delegate* delegate) { delegate_ = delegate; }
  // The items; owners refill it with set_array_str() when the choices change.
  const std::shared_ptr<DataSourceSubMenu>& datasource() const { return datasource_; }

  // ---- value: an index of the list, or -1 for none (always -1 for an empty list)
  std::int64_t get_value() const { return index_value_; }
  std::optional<std::string> get_str_value() const;
  // False, changing nothing, for an index out of range; an empty list takes -1.
  bool set_value(std::int64_t value);
  void increment_value();  // the next index, wrapping to 0; 0 from no value
  void set_no_value();     // -1, empty text
  // -1, but the text shown stays: the control stands for several different values.
  void set_is_multiple_val();
  std::int64_t default_val() const { return default_val_; }
  void set_default_val(std::int64_t value) { default_val_ = value; }
  void init_default_val(std::int64_t value);  // stores the default and selects it
  bool set_to_default_value();
  // With no number: logs an error line and answers false.
  bool set_value_from_number(const std::optional<std::int64_t>& number);
  // The first item with that name; false when none has it.
  bool set_value_from_str(const std::string& name);

  // A disabled combo box ignores clicks and shows its text at alpha 0.6.
  double text_alpha() const;

  ui::Rect get_rect_in_window() const { return convert_rect_to_window(bounds()); }
  // The text shown: the chosen item's name, or nothing.
  const std::string& text() const { return text_; }
  ui::Rect text_frame() const { return text_frame_; }

  void refresh();
  void resize_content() override;

 public:
  bool can_press_from_keyboard() const override { return true; }
  void press_from_keyboard() override { clic(0); }

  // ---- accessibility: a combo box whose value is the item shown; Press opens its list.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::ComboBox; }
  std::string accessible_text() const override { return text_; }

 protected:
  void draw(ui::DrawContext& context) override;
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
  void enabled_state_changed(bool enabled) override;

 private:
  void clic(std::uint64_t modifiers);

  WeakDelegate<ViewCombobox2Delegate> delegate_;
  std::shared_ptr<DataSourceSubMenu> datasource_ = DataSourceSubMenu::create();
  std::int64_t index_value_ = -1;
  std::int64_t default_val_ = -1;
  std::string text_;
  ui::Rect text_frame_;
};

}  // namespace pelmo::toolkit
