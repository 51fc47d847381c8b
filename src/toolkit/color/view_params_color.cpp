/*
 * Shows a colour in a view and lets the user change it through the shared colour panel. Each
 * change of colour passes through set_value(), which stores and redraws but does not tell the
 * delegate; the reset and the panel callbacks do that themselves afterwards. A click, Space and
 * the accessible press open the panel, while a click with Option restores the default.
 */
#include "toolkit/color/view_params_color.h"

#include "platform/base/srgb_color.h"
#include "platform/ui/color_panel.h"
#include "platform/ui/draw_context.h"
#include "platform/ui/key_codes.h"

namespace pelmo::toolkit {
namespace {

constexpr double kSquare = 10;
const ui::Color kCheckerLight{0.8, 0.8, 0.8, 1};

}  // namespace

ViewParamsColor::ViewParamsColor(ui::Rect frame) : ui::View(frame) {}

// The shared panel may still be serving this view, so the view detaches itself before it goes.
ViewParamsColor::~ViewParamsColor() { ui::ColorPanel::shared().detach(this); }

void ViewParamsColor::set_value(ui::Color color) {
  // Compared before the assignment, which would otherwise hide the change. The accessible name
  // contains the colour, hence the notification of a changed name.
  const bool changed = !(color == value);
  value = color;
  refresh_color();
  if (changed) accessible_changed(ui::AccessibleChange::Name);
}

std::string ViewParamsColor::accessible_name() const {
  // The view's own name comes first, then the tooltip, then the colour: "Fill, red 255, green 0,
  // blue 0". With neither, the colour stands alone.
  std::string what = View::accessible_name();
  if (what.empty()) what = platform_tooltip();
  const PelColor8b c = get_value_pel_color_8();
  std::string colour = "red " + std::to_string(c.red) + ", green " + std::to_string(c.green) + ", blue " +
                       std::to_string(c.blue);
  if (allow_alpha) colour += ", alpha " + std::to_string(c.alpha);
  return what.empty() ? colour : what + ", " + colour;
}

bool ViewParamsColor::perform_accessible_action(ui::AccessibleAction action) {
  if (action != ui::AccessibleAction::Press) return false;
  act_clic();
  return true;
}

void ViewParamsColor::set_value_from_pel_col_8b(const PelColor8b& color) {
  // Bytes are scaled to 0..1, so 51 gives 0.2; the result is opaque whatever alpha the argument
  // has.
  set_value({color.red / 255.0, color.green / 255.0, color.blue / 255.0, 1.0});
}

PelColor8b ViewParamsColor::get_value_pel_color_8() const {
  return PelColor8b(srgb_component_to_byte(value.r), srgb_component_to_byte(value.g),
                    srgb_component_to_byte(value.b), srgb_component_to_byte(value.a));
}

void ViewParamsColor::reset_value() {
  set_value(default_value);
  if (auto* d = delegateView.get()) d->ViewParamsColor_ValueChanged(tag_view, value);
}

void ViewParamsColor::act_clic() {
  // The callbacks stay with the panel, so they hold a weak reference and do nothing once the view
  // is gone.
  ui::WeakRef<ViewParamsColor> self(this);
  ui::ColorPanel::shared().open_for(
      this, value, allow_alpha,
      [self](ui::Color c) {
        if (auto* s = self.get()) s->act_edit_dialog_color(c);
      },
      [self](ui::Color) {
        // The colour passed on closing is not used; the delegate receives the value already
        // stored.
        if (auto* s = self.get()) s->color_panel_will_close();
      });
}

void ViewParamsColor::act_edit_dialog_color(ui::Color color) {
  // Stored first, so the delegate finds the view already holding the colour it is told about.
  set_value(color);
  if (auto* d = delegateView.get()) d->ViewParamsColor_ValueChanged(tag_view, value);
}

void ViewParamsColor::color_panel_will_close() {
  if (auto* d = delegateView.get()) d->ViewParamsColor_ValueEndChanged(tag_view, value);
}

void ViewParamsColor::draw(ui::DrawContext& context) {
  const ui::Rect b = bounds();
  if (allow_alpha) {
    // Column by column from the origin: white where i + j is even, light grey otherwise.
    for (int i = 0; i * kSquare < b.width; ++i)
      for (int j = 0; j * kSquare < b.height; ++j)
        context.fill_rect({i * kSquare, j * kSquare, kSquare, kSquare},
                          (i + j) % 2 == 0 ? ui::Color{1, 1, 1, 1} : kCheckerLight);
  }
  // Drawn last, over the squares, so that a translucent colour lets them show through.
  context.fill_rect(b, value);
}

// The press is taken so that the release, which does the work, comes to this view.
bool ViewParamsColor::mouse_down(const ui::MouseEvent&) { return true; }

bool ViewParamsColor::key_down(const ui::KeyEvent& event) {
  // Space with a modifier is left for others to handle.
  if (event.key_code != ui::key::kSpace || event.modifiers != 0) return false;
  // Repeats of a held key are consumed without opening the panel again.
  if (!event.is_repeat) act_clic();
  return true;
}

bool ViewParamsColor::mouse_up(const ui::MouseEvent& event) {
  // A bit test, so Option together with other modifiers also resets.
  if (event.modifiers & ui::kModOption)
    reset_value();
  else
    act_clic();
  return true;
}

}  // namespace pelmo::toolkit
