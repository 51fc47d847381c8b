/*
 * Runs an image button that shows one picture per state and reports presses to a delegate or,
 * without one, through the base control's action. In click mode a press first moves on to the next
 * state, then reports; in repeat mode it reports at once and again from a timer until the release.
 * Mouse and keyboard presses share the same reporting path. State changes go through
 * set_state_num, which keeps picture and accessibility in step.
 */
#include "toolkit/buttons/view_btn_image.h"

#include <utility>

#include "platform/ui/modifier_state.h"
#include "toolkit/buttons/press_animation.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"

namespace pelmo::toolkit {
namespace {

// Seconds from the press to the first repeat; later repeats follow at timer_time_interval_.
constexpr double kFirstRepeatDelay = 0.3;

}  // namespace

// Members are initialised in declaration order, so nb_state_ has to be declared before
// arr_name_image_: the names must be counted before they are moved away.
ViewBtnImage::ViewBtnImage(ui::Rect frame, ImageNames names)
    : Control(frame), nb_state_(names.size()), arr_name_image_(std::move(names)) {
  set_disabled_alpha(kDisabledAlphaImageButton);
  layer().set_masks_to_bounds(true);
  layer_image_ = ui::Layer::create();
  layer_image_->set_frame(bounds());
  layer().add_sublayer(layer_image_);
}

std::unique_ptr<ViewBtnImage> ViewBtnImage::init_one_state_btn(
    ui::Rect frame, std::optional<std::string> image_name) {
  ImageNames names;
  if (image_name) names.push_back(std::move(image_name));
  std::unique_ptr<ViewBtnImage> b(new ViewBtnImage(frame, std::move(names)));
  // Without a picture name the list is empty and the count would be 0, which would make
  // set_state_num refuse even state 0.
  b->nb_state_ = 1;
  b->refresh_content_image();
  return b;
}

std::unique_ptr<ViewBtnImage> ViewBtnImage::init_two_state_btn(
    ui::Rect frame, std::optional<std::string> image_name, std::optional<std::string> sec_image,
    bool with_animation) {
  std::unique_ptr<ViewBtnImage> b(
      new ViewBtnImage(frame, ImageNames{std::move(image_name), std::move(sec_image)}));
  b->have_animation_ = with_animation;
  b->refresh_content_image();
  return b;
}

std::unique_ptr<ViewBtnImage> ViewBtnImage::init_btn(ui::Rect frame,
                                                     std::optional<ImageNames> image_arr_name) {
  if (!image_arr_name) {
    log_console("Nil array multistate");
    return nullptr;
  }
  std::unique_ptr<ViewBtnImage> b(new ViewBtnImage(frame, std::move(*image_arr_name)));
  b->refresh_content_image();
  return b;
}

void ViewBtnImage::set_state_num(unsigned long state) {
  // An index out of range is ignored and leaves state and picture as they are.
  if (state >= nb_state_) return;
  is_multiple_val_ = false;
  const bool changed = state != state_num_;
  state_num_ = state;
  // Done for an unchanged state as well, so setting the same state again retries a picture that
  // failed to load. The accessibility notices below are sent only for a real change.
  refresh_content_image();
  if (changed && nb_state_ == 2) accessible_changed(ui::AccessibleChange::State);
  if (changed && state < accessible_state_names_.size()) accessible_changed(ui::AccessibleChange::Name);
}

std::string ViewBtnImage::accessible_name() const {
  // From the most specific name to the least: one given to the control, one for the current state,
  // then the tooltip, where the platform's text wins over the toolkit's.
  if (std::string own = Control::accessible_name(); !own.empty()) return own;
  if (state_num_ < accessible_state_names_.size()) return accessible_state_names_[state_num_];
  const std::string tip = platform_tooltip();
  return name_from_tooltip(tip.empty() ? tooltip() : tip);
}

std::optional<bool> ViewBtnImage::accessible_checked() const {
  // No value means that the button is not a check box at all, as opposed to one that is unchecked.
  // Only two states can be read as on and off.
  if (nb_state_ != 2 || !can_press_from_keyboard()) return std::nullopt;
  return state_num_ == accessible_on_state_;
}

void ViewBtnImage::increment_state_num() {
  // Wraps round: with three states the sequence is 0, 1, 2, 0. With none, set_state_num refuses
  // the 0.
  set_state_num(state_num_ + 1 < nb_state_ ? state_num_ + 1 : 0);
}

std::optional<std::string> ViewBtnImage::get_image_for_state(unsigned long state) const {
  // Both limits are tested because a one-state button without a picture has one state but no
  // names.
  if (state >= nb_state_ || state >= arr_name_image_.size()) return std::nullopt;
  return arr_name_image_[state];
}

// A state without picture, or a picture that cannot be loaded, leaves the picture shown.
void ViewBtnImage::refresh_content_image() {
  const std::optional<std::string> name = get_image_for_state(state_num_);
  if (!name) return;
  bool loaded;
  if (have_animation_) {
    loaded = layer_image_->set_contents_named(*name);
  } else {
    // Lives only for this block, so the picture is swapped without the layer's implicit animation.
    ui::LayerTransaction transaction;
    transaction.disable_actions();
    loaded = layer_image_->set_contents_named(*name);
  }
  if (!loaded) {
    log_console("Can't load image : " + *name);
    return;
  }
  // Reached only after a successful load, so the name keeps matching the picture on screen.
  shown_image_name_ = *name;
}

void ViewBtnImage::perform_selector_action(const ui::MouseEvent* event) {
  // Editing ends first, so the handler does not run while a text field is still being edited.
  end_text_editing();
  if (ViewBtnImageDelegate* d = delegate_view_.get()) {
    const std::uint64_t flags =
        event ? report_modifiers(event->modifiers) : ui::current_modifier_flags();
    d->ViewBtnImage_Clic(tag_view(), flags);
    return;
  }
  Control::perform_selector_action();
}

bool ViewBtnImage::mouse_down(const ui::MouseEvent& event) {
  // The event is still taken when disabled, so the press is not passed on.
  if (!is_enabled()) return true;
  layer().add_animation(kPressAnimationKey,
                        mode_ == kModeRepeat ? press_hold_animation() : press_click_animation());
  // The picture changes before the click is reported: the delegate reads the new state.
  if (mode_ == kModeClick && nb_state_ >= 2) increment_state_num();
  perform_selector_action(&event);
  // Started after the first report: a held button reports at 0 s, at 0.3 s, and then once per
  // interval.
  if (mode_ == kModeRepeat) start_timer_auto_repeat();
  return true;
}

void ViewBtnImage::press_from_keyboard() {
  // The click animation is used even in repeat mode: the hold animation would wait for a release
  // that this path does not handle. For the same reason no timer starts, and one key press reports
  // once.
  layer().add_animation(kPressAnimationKey, press_click_animation());
  if (mode_ == kModeClick && nb_state_ >= 2) increment_state_num();
  // An event made up only to carry the modifiers, so that the report takes them from the key press
  // and not from the repeat path.
  ui::MouseEvent keys;
  keys.modifiers = keyboard_press_modifiers();
  perform_selector_action(&keys);
}

bool ViewBtnImage::mouse_up(const ui::MouseEvent&) {
  if (!is_enabled()) return true;
  invalidation_timer_auto_repeat();
  if (mode_ == kModeRepeat) layer().add_animation(kPressAnimationKey, press_release_animation());
  return true;
}

bool ViewBtnImage::right_mouse_up(const ui::MouseEvent& event) {
  log_console("rightMouseUp btn image");
  if (!is_enabled()) return true;
  if (ViewBtnImageDelegate* d = delegate_view_.get()) d->ViewBtnImage_RightClic(tag_view(), event);
  return true;
}

// A button disabled while it is held stops repeating and comes back to its size: its
// release will be ignored.
void ViewBtnImage::enabled_state_changed(bool enabled) {
  Control::enabled_state_changed(enabled);
  // An active timer is the sign of a held press. The hold animation stays in place until it is
  // removed or replaced, and mouse_up returns early for a disabled button.
  if (!enabled && timer_repeat_.is_active()) {
    invalidation_timer_auto_repeat();
    layer().remove_animation(kPressAnimationKey);
  }
}

void ViewBtnImage::start_timer_auto_repeat() {
  // Any running timer is stopped first, so two presses cannot leave two series of repeats.
  invalidation_timer_auto_repeat();
  if (mode_ != kModeRepeat) return;
  timer_repeat_.start_once(kFirstRepeatDelay, [this] { act_first_fire_timer(); });
}

void ViewBtnImage::act_first_fire_timer() {
  perform_selector_action(nullptr);
  // The same timer goes from its single first shot to the steady interval, so one stop ends either
  // phase.
  timer_repeat_.start_repeating(timer_time_interval_, [this] { perform_selector_action(nullptr); });
}

void ViewBtnImage::invalidation_timer_auto_repeat() { timer_repeat_.stop(); }

}  // namespace pelmo::toolkit
