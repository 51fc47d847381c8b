/*
 * Builds the transport bar's controls, places them and passes what the user does to a delegate.
 * Each button gets a tag and this view as its own delegate, so presses come back to one handler
 * that picks the outgoing call by tag. In the other direction, the owner sets the buttons' states
 * through the update and set methods. Layout reads sizes back from the controls, so they must all
 * exist before the first resize_view.
 */
#include "app/views/view_bottom_ctrl.h"

#include <utility>

#include "app/views/bottom_ctrl_layout.h"
#include "toolkit/control/control_support.h"
#include "toolkit/control/palette.h"

namespace pelmo::app {

using toolkit::ViewBtnImage;

namespace {

// Only the sizes here last: resize_view reads them for the layout and then replaces the origins.
constexpr ui::Rect kButton{0, 0, 32, 32};
constexpr ui::Rect kInOutButton{0, 0, 23, 32};

std::unique_ptr<ViewBtnImage> one_state(ui::Rect frame, const char* name) {
  return ViewBtnImage::init_one_state_btn(frame, std::string(name));
}

// The order of the names matters, because the class later selects them by number: 0 for the first,
// such as the play picture, and 1 for the second, such as the pause picture.
std::unique_ptr<ViewBtnImage> states(ui::Rect frame, const char* first, const char* second) {
  return ViewBtnImage::init_btn(frame, ViewBtnImage::ImageNames{std::string(first), std::string(second)});
}

// True when at least one bit of the flag is set, whatever other modifiers are held.
bool has(std::uint64_t modifiers, std::uint64_t flag) { return (modifiers & flag) != 0; }

}  // namespace

ViewBottomCtrl::ViewBottomCtrl(ui::Rect frame, std::shared_ptr<GlobalSettings> global_settings)
    : ui::View(frame, /*flipped=*/true), global_settings_(std::move(global_settings)) {
  layer().set_background_color(toolkit::palette::kTransportBackground);

  ui_btn_snapshot = add_button(one_state(kButton, "SNAPSHOT.png"), kTagSnapshot, "Snapshot");
  ui_btn_set_in_point =
      add_button(one_state(kInOutButton, "SET_IN.png"), kTagSetIn,
                 "Set in Point / Alt clic : reset In point / Shift clic : go to In point");
  ui_btn_set_out_point =
      add_button(one_state(kInOutButton, "SET_OUT.png"), kTagSetOut,
                 "Set out Point / Alt clic : reset Out point / Shift clic : go to Out point");

  // The time display is not built by add_button, so it gets its tag and delegate here. It reports
  // through its own delegate methods below, not through the tag switch.
  ui_time_spend_total = new toolkit::ViewEditableTimeSpendTotal({0, 0, 180, 20});
  ui_time_spend_total->set_tag_view(0);
  ui_time_spend_total->set_delegate_view(this);
  add_subview(ui_time_spend_total);

  ui_btn_start = add_button(one_state(kButton, "NAVIGATION_START"), kTagStart, "Go to start");
  ui_btn_prev_frame =
      add_button(one_state(kButton, "NAVIGATION_PREV_F"), kTagPrevFrame,
                 "Prev frame / Shift : Go to prev 10 frames / ALt Shift : Go to prev sec");
  ui_btn_play_reverse =
      add_button(states(kButton, "NAVIGATION_PLAY_REVERSE", "NAVIGATION_PAUSE"), kTagPlayReverse,
                 "Play reverse");
  ui_btn_play =
      add_button(states(kButton, "NAVIGATION_PLAY", "NAVIGATION_PAUSE"), kTagPlay, "Play");
  // Read by what a press does now, as its picture shows.
  if (ui_btn_play) ui_btn_play->set_accessible_state_names({"Play", "Pause"});
  ui_btn_next_frame =
      add_button(one_state(kButton, "NAVIGATION_NEXT_F"), kTagNextFrame,
                 "Next frame / Shift : Go to next 10 frames / ALt Shift : Go to next sec");
  ui_btn_end = add_button(one_state(kButton, "NAVIGATION_END"), kTagEnd, "Go to end");
  ui_btn_play_mode =
      add_button(states(kButton, "NAVIGATION_PLAY_LOOP_02_OFF", "NAVIGATION_PLAY_LOOP_02"),
                 kTagPlayMode, "Play mode");
  // Held in a local first because the animation has to be turned off before add_button takes the
  // button over.
  auto full_screen = states(kButton, "NAVIGATION_FULL_SCREEN_ON", "NAVIGATION_FULL_SCREEN_OFF");
  if (full_screen) full_screen->set_have_animation(false);
  ui_btn_full_screen = add_button(std::move(full_screen), kTagFullScreen, "Toggle fullscreen");

  ui_btn_volume = new toolkit::ViewVolumeControls({0, 0, 165, 32});
  add_subview(ui_btn_volume);

  ui_btn_infos = add_button(one_state(kButton, "INFO.png"), kTagInfos, "Show information");

  // Stays last: resize_view uses the controls' pointers without testing them, so one created after
  // this call would not be ready.
  resize_view();
}

// The tag given here is the one ViewBtnImage_Clic switches on, so a new button needs a tag and a
// case there. The unique_ptr gives up ownership before add_subview, and the returned pointer is
// for access only, not for deleting.
ViewBtnImage* ViewBottomCtrl::add_button(std::unique_ptr<ViewBtnImage> button, long tag,
                                         const char* tooltip) {
  button->set_tag_view(tag);
  button->set_delegate_view(this);
  button->set_macos_tooltip(tooltip);
  ViewBtnImage* raw = button.release();
  add_subview(raw);
  return raw;
}

// Lays the bar out afresh from its current bounds. The play button's size serves for the five
// other navigation buttons too, and the set-in button's width for set-out, so giving one of those
// a different size means extending BottomCtrlSizes and the layout.
void ViewBottomCtrl::resize_view() {
  const double W = bounds().width, H = bounds().height;
  BottomCtrlSizes sizes;
  sizes.info = ui_btn_infos->bounds().size();
  sizes.volume = ui_btn_volume->bounds().size();
  sizes.snapshot = ui_btn_snapshot->bounds().size();
  sizes.play = ui_btn_play->bounds().size();
  sizes.play_mode = ui_btn_play_mode->bounds().size();
  sizes.full_screen = ui_btn_full_screen->bounds().size();
  sizes.time = ui_time_spend_total->bounds().size();
  sizes.set_in = ui_btn_set_in_point->bounds().size();
  const BottomCtrlFrames f = bottom_ctrl_layout(W, H, sizes);

  ui_btn_infos->set_frame(f.info);
  ui_btn_volume->set_frame(f.volume);
  ui_btn_snapshot->set_frame(f.snapshot);
  ui_btn_play->set_frame(f.play);
  ui_btn_next_frame->set_frame(f.next_frame);
  ui_btn_end->set_frame(f.end);
  ui_btn_play_mode->set_frame(f.play_mode);
  ui_btn_full_screen->set_frame(f.full_screen);
  ui_btn_play_reverse->set_frame(f.play_reverse);
  ui_btn_prev_frame->set_frame(f.prev_frame);
  ui_btn_start->set_frame(f.start);
  ui_time_spend_total->set_frame(f.time);
  // Follows set_frame, so that the display's new frame is in place when its own resize_view runs.
  ui_time_spend_total->resize_view();
  ui_btn_set_out_point->set_frame(f.set_out);
  ui_btn_set_in_point->set_frame(f.set_in);

  // Hidden controls have been given frames like the others, so they are already in position when a
  // wider bar shows them again.
  hide_by_width(W);
}

// Each control is compared with its own limit, and a width equal to the limit hides it. At 900
// points the in/out buttons (1020) and the volume (980) are hidden while the snapshot (880) stays;
// at exactly 880 it goes as well.
void ViewBottomCtrl::hide_by_width(double width) {
  namespace hide = bottom_ctrl_hide_width;
  const std::pair<ui::View*, double> rules[] = {
      {ui_time_spend_total, hide::kTime},       {ui_btn_start, hide::kStartEnd},
      {ui_btn_prev_frame, hide::kFrameStep},    {ui_btn_next_frame, hide::kFrameStep},
      {ui_btn_end, hide::kStartEnd},            {ui_btn_snapshot, hide::kSnapshot},
      {ui_btn_play_mode, hide::kPlayMode},      {ui_btn_full_screen, hide::kFullScreen},
      {ui_btn_volume, hide::kVolume},           {ui_btn_set_in_point, hide::kSetInOut},
      {ui_btn_set_out_point, hide::kSetInOut},
  };
  // Both outcomes are written on every call, so a control hidden in a narrow bar comes back when
  // the bar widens.
  for (const auto& [view, threshold] : rules) view->set_hidden(width <= threshold);
}

// Only the sign counts, not the speed: 2 puts play in state 1 and reverse play in state 0, -1 does
// the opposite, and 0 puts both in state 0. The two buttons therefore never show pause together.
void ViewBottomCtrl::update_ui_with_play_coeff(std::int32_t coeff_play) {
  ui_btn_play->set_state_num(coeff_play > 0 ? 1 : 0);
  ui_btn_play_reverse->set_state_num(coeff_play < 0 ? 1 : 0);
}

void ViewBottomCtrl::set_is_loop(bool loop) { ui_btn_play_mode->set_state_num(loop ? 1 : 0); }

// The mode is read from the button's own state, so the answer follows both set_is_loop and the
// user's presses.
bool ViewBottomCtrl::is_play_loop() const { return ui_btn_play_mode->get_state_num() != 0; }

// The number goes to the button unchanged, with 0 for the first picture given in the constructor
// and 1 for the second.
void ViewBottomCtrl::set_state_full_screen_mode(std::uint64_t state) {
  ui_btn_full_screen->set_state_num(state);
}

// Turns a button's tag and the held modifiers into one delegate call. Without a delegate the press
// is logged and goes no further.
void ViewBottomCtrl::ViewBtnImage_Clic(long tag_view, std::uint64_t modifiers) {
  ViewControlsDelegate* d = delegateView.get();
  if (!d) {
    toolkit::log_console("No delegate");
    return;
  }
  const bool shift = has(modifiers, ui::kModShift), option = has(modifiers, ui::kModOption);
  switch (tag_view) {
    case kTagSnapshot: d->viewControlsClicSnapshot(); break;
    case kTagSetIn:
      // Option is tested first, so holding both keys resets the in point instead of going to it.
      if (option)
        d->viewControlsClicResetIn();
      else if (shift)
        d->viewControlsClicGoToIn();
      else
        d->viewControlsClicSetIn();
      break;
    case kTagSetOut:
      // The same precedence as for the in point: reset, then go to, then set.
      if (option)
        d->viewControlsClicResetOut();
      else if (shift)
        d->viewControlsClicGoToOut();
      else
        d->viewControlsClicSetOut();
      break;
    case kTagStart: d->viewControlsClicStart(); break;
    case kTagPrevFrame:
      // Option counts only together with Shift here: Shift alone moves 10 frames, both keys move a
      // second, and Option alone still steps a single frame.
      if (!shift)
        d->viewControlsClicPrevFrame();
      else if (option)
        d->viewControlsClicPrevSecond();
      else
        d->viewControlsClicPrev10Frames();
      break;
    // No state goes with this call; the pictures of both play buttons are set by
    // update_ui_with_play_coeff.
    case kTagPlay: d->viewControlsClicPlay(); break;
    case kTagPlayReverse: d->viewControlsClicPlayReverse(); break;
    case kTagNextFrame:
      // Mirrors the previous-frame button, so a change to the modifiers should be made in both
      // cases.
      if (!shift)
        d->viewControlsClicNextFrame();
      else if (option)
        d->viewControlsClicNextSecond();
      else
        d->viewControlsClicNext10Frames();
      break;
    case kTagEnd: d->viewControlsClicEnd(); break;
    case kTagPlayMode:
      // The button has already advanced to its new state.
      d->viewControlsClicPlayMode(ui_btn_play_mode->get_state_num() != 0 ? 1 : 0);
      break;
    case kTagFullScreen: d->viewControlsClicFullScreen(); break;
    case kTagInfos: d->viewControlsClicInformation(); break;
    // Reached when a button was added with a tag that has no case above; the delegate hears
    // nothing of it.
    default:
      toolkit::log_console(toolkit::format_text("Unknown sender tag : %lu",
                                                static_cast<unsigned long>(tag_view)));
  }
}

void ViewBottomCtrl::ViewBtnImage_RightClic(long tag_view, const ui::MouseEvent& event) {
  ViewControlsDelegate* d = delegateView.get();
  if (!d) {
    toolkit::log_console("No delegate");
    return;
  }
  // A right click on a button other than the snapshot is ignored without a log line; for the
  // snapshot the event is passed on.
  if (tag_view == kTagSnapshot) d->viewControlsRightClicSnapshot(event);
}

// Takes an absolute frame number, unlike the offset variant below. With no delegate the value is
// dropped silently, not logged as a press is.
void ViewBottomCtrl::ViewEditableTimeSpendTotal_NewTimeValue(std::uint32_t frame) {
  if (auto* d = delegateView.get()) d->viewControlsSetNewTimeFrame(frame);
}

// The offset is signed, so a typed value can move backwards; it is passed on as it comes, with no
// limit applied here.
void ViewBottomCtrl::ViewEditableTimeSpendTotal_NewTimeValueByOffset(std::int64_t offset) {
  if (auto* d = delegateView.get()) d->viewControlsSetNewTimeFrameOffset(offset);
}

// The setting is written before the delegate is told, because the notification carries no mode: a
// delegate that reads the settings then finds the new one. The mode is stored even when there is
// no delegate.
void ViewBottomCtrl::ViewEditableTimeSpendTotalDelegate_ChangeTimeMode(std::uint32_t mode) {
  if (global_settings_) global_settings_->setUi_timemode(mode);
  if (auto* d = delegateView.get()) d->viewControlsTimemodeChanged();
}

}  // namespace pelmo::app
