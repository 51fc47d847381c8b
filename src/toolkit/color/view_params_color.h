// A colour swatch: a small view filled with its colour (over a checkerboard when it
// allows alpha) that opens the shared colour panel when clicked and follows the colours
// picked there. Option-click returns it to its default colour.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/geometry.h"
#include "platform/ui/view.h"
#include "toolkit/color/pel_color_8b.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::toolkit {

class ViewParamsColorDelegate : public virtual DelegateProtocol {
 public:
  // The colour changed through the panel or a reset.
  virtual void ViewParamsColor_ValueChanged(std::uint64_t tag, ui::Color color) = 0;
  // The colour panel was closed.
  virtual void ViewParamsColor_ValueEndChanged(std::uint64_t tag, ui::Color color) = 0;
};

class ViewParamsColor : public ui::View {
 public:
  explicit ViewParamsColor(ui::Rect frame);
  ~ViewParamsColor() override;

  void set_delegate_view(ViewParamsColorDelegate* d) { delegateView = d; }
  void set_value(ui::Color color);  // shown, not reported
  void set_value_from_pel_col_8b(const PelColor8b& color);  // opaque
  void set_default_value(ui::Color color) { default_value = color; }
  ui::Color get_value() const { return value; }
  // Each component as a byte: 0 at or below 0, 255 at or above 1, else truncated.
  PelColor8b get_value_pel_color_8() const;
  void reset_value();  // the default, reported
  void refresh_color() { set_needs_display(); }
  void act_clic();     // opens the colour panel for this swatch
  void act_edit_dialog_color(ui::Color color);  // a colour picked in the panel
  void color_panel_will_close();                // the panel closes

  ui::Color value{1, 1, 1, 1};
  ui::Color default_value{1, 1, 1, 1};
  bool allow_alpha = true;
  std::uint64_t tag_view = 0;
  WeakDelegate<ViewParamsColorDelegate> delegateView;

  // Tab reaches the swatch in a dialog; Space opens the colour panel as a click does.
  bool accepts_keyboard_focus() const override { return true; }

  // ---- accessibility: a button named by what it colours (its tooltip, or the name given
  // it) and its colour ("red 255, green 200, blue 0"); Press opens the colour panel.
  ui::AccessibleRole accessible_role() const override { return ui::AccessibleRole::PushButton; }
  std::string accessible_name() const override;
  std::vector<ui::AccessibleAction> accessible_actions() const override { return {ui::AccessibleAction::Press}; }
  bool perform_accessible_action(ui::AccessibleAction action) override;

 protected:
  void draw(ui::DrawContext& context) override;
  bool key_down(const ui::KeyEvent& event) override;
  bool mouse_down(const ui::MouseEvent& event) override;
  bool mouse_up(const ui::MouseEvent& event) override;
};

}  // namespace pelmo::toolkit
