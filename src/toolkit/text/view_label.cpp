/*
 * Draws a text label whose font and colour come from a table indexed by the style type, and routes
 * its clicks to the owner. The constructor resolves the style once, so the type is not kept
 * afterwards. A mouse handler passes its event to the matching dispatch step, which looks up the
 * delegate at that moment, and then returns false.
 */
#include "toolkit/text/view_label.h"

#include <utility>

#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"
#include "toolkit/resources/bundle_fonts.h"

namespace pelmo::toolkit {
namespace {

struct LabelStyle {
  const char* font;
  double size;
  ui::Color color;
};

// The position of a row is its type number, so inserting or reordering rows restyles existing
// labels. Raising kTypeCount without adding a row would compile and leave a null font name in the
// new entry.
const LabelStyle kStyles[ViewLabel::kTypeCount] = {
    {kFontRegular, 12, palette::kSecondaryText},  // 0
    {kFontRegular, 13, palette::kText},           // 1
    {kFontItalic, 14, palette::kText},            // 2: parameter group titles
    {kFontItalic, 14, palette::kText},            // 3
    {kFontRegular, 12, palette::kText},           // 4
    {kFontLightItalic, 12, palette::kText},       // 5
    {kFontLightItalic, 14, palette::kLinkText},   // 6: file links
    {kFontLightItalic, 14, palette::kLinkText},   // 7: file links
    {kFontRegular, 14, palette::kText},           // 8: combo box and menu lines
    {kFontRegular, 24, palette::kText},           // 9
    {kFontBold, 18, palette::kText},              // 10
};

struct ResolvedStyle {
  ui::Font font;  // the default font unless the style's font could be made
  ui::Color color = palette::kText;
};

// Type 6 gives light italic 14 in the link colour, while type 11 fails the range check and gets
// the defaults of ResolvedStyle. The parameter is unsigned, so a negative argument wraps to a
// large value and is caught by the same check.
ResolvedStyle resolve_style(unsigned type) {
  ResolvedStyle r;
  if (type >= ViewLabel::kTypeCount) {
    log_console("Label type inconnu");
    return r;
  }
  const LabelStyle& s = kStyles[type];
  // Set before the font is tried, so a style whose font cannot be made still shows its own colour.
  r.color = s.color;
  if (auto font = ui::Font::named_logged(s.font, s.size, /*closing_paren=*/false))
    r.font = *font;
  return r;
}

}  // namespace

void ViewLabelDelegate::ViewLabel_RightClic(long, const ui::MouseEvent&) {
  log_console("Delegate ViewLabel_RightClic with_event not imp");
}

ViewLabel::ViewLabel(ui::Rect frame, std::string text, unsigned type)
    : LabelControl(frame, std::move(text), ui::Font(), palette::kText) {
  set_disabled_alpha(kDisabledAlphaLabel);
  set_vertically_centered(true);
  ResolvedStyle style = resolve_style(type);
  // The qualified call reaches the platform setter, which the class's own optional-taking overload
  // hides.
  ui::TextLabel::set_text_color(style.color);
  set_font(style.font);
}

void ViewLabel::set_text_color(std::optional<ui::Color> color) {
  if (color) ui::TextLabel::set_text_color(*color);
}

void ViewLabel::set_background_color(std::optional<ui::Color> color) {
  if (color) layer().set_background_color(*color);
}

void ViewLabel::set_categorie(unsigned categorie) {
  categorie_ = categorie;
  // Every value other than 1 gets the ordinary notification, not just 0.
  set_tooltip_notification_name(categorie == 1 ? kSetTooltipNotifSubMenuLabel : kSetTooltipNotif);
}

void ViewLabel::perform_selector_action(const ui::MouseEvent& event) {
  if (ViewLabelDelegate* d = delegate_view_.get()) {
    d->ViewLabel_Clic(tag_view(), report_modifiers(event.modifiers));
    return;
  }
  // The inherited step takes no event, so the modifier flags reach only a delegate.
  LabelControl::perform_selector_action();
}

void ViewLabel::perform_selector_right_clic(const ui::MouseEvent& event) {
  if (ViewLabelDelegate* d = delegate_view_.get()) d->ViewLabel_RightClic(tag_view(), event);
  right_click_action_.send_later();
}

// After its report the click goes on to the superview, as the platform's own handling
// of a text field passes it on (a checkbox toggles when its label is clicked).
bool ViewLabel::mouse_up(const ui::MouseEvent& event) {
  perform_selector_action(event);
  return false;
}

bool ViewLabel::right_mouse_down(const ui::MouseEvent& event) {
  perform_selector_right_clic(event);
  return false;
}

}  // namespace pelmo::toolkit
