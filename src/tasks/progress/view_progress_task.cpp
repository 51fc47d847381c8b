/*
 * Builds and runs the progress block of a task: a bar, two buttons and three captioned values.
 * Reports come in through set_progress and set_state, which only change what is shown; clicks go
 * out through the weakly held delegate, along with the view's uuid. A click does not change the
 * task's state here: the buttons are enabled or disabled when the owner passes the next state to
 * set_state. The bar may be missing, so each use of it is guarded, while the labels and buttons
 * are used unchecked.
 */
#include "tasks/progress/view_progress_task.h"

#include "toolkit/buttons/view_btn_image.h"
#include "toolkit/controls/view_task_progress_bar.h"
#include "toolkit/text/view_label.h"

namespace pelmo::tasks {
namespace {

constexpr double kCaptionWidth = 85;
constexpr double kLineHeight = 20;

toolkit::ViewLabel* caption(const char* text) { return new toolkit::ViewLabel({0, 0, kCaptionWidth, kLineHeight}, text, 3); }
toolkit::ViewLabel* value_label(double width) { return new toolkit::ViewLabel({0, 0, width, kLineHeight}, "-", 5); }

}  // namespace

ViewProgressTask::ViewProgressTask(ui::Rect frame, std::string uuid_task)
    : ui::View(frame, /*flipped=*/false), uuid_(std::move(uuid_task)) {
  // The size given here is also the fallback in resize_view, so the buttons and lines keep their
  // places when no bar could be created.
  ui_progress_bar = toolkit::ViewTaskProgressBar::create({0, 0, 186, 30});
  if (ui_progress_bar) ui_progress_bar->set_color_bg_progress(ui::Color::rgb255(23, 43, 55));

  ui_lab_elapsed_time = caption("Elapsed:");
  ui_lab_estimated_remain_time = caption("Est. remain:");
  ui_lab_fps_render = caption("Process fps:");
  ui_lab_val_elapsed_time = value_label(65);
  ui_lab_val_remain_time = value_label(78);
  ui_lab_val_fps_render = value_label(78);
  ui_lab_fps_render->set_macos_tooltip("Number of video frames process by second");
  ui_lab_val_fps_render->set_macos_tooltip("Number of video frames process by second");

  // The order of the two pictures sets the state numbers used below: 0 shows "PLAY.png" and 1
  // shows "PAUSE.png". release() gives up the unique_ptr's ownership, and the subview list takes
  // the button over further down.
  ui_btn_run_pause =
      toolkit::ViewBtnImage::init_btn({0, 0, 20, 20}, toolkit::ViewBtnImage::ImageNames{"PLAY.png", "PAUSE.png"})
          .release();
  ui_btn_run_pause->set_macos_tooltip("Start/Pause processing");
  ui_btn_run_pause->set_selector_action(&ViewProgressTask::act_btn_play_pause, this);
  ui_btn_stop = toolkit::ViewBtnImage::init_one_state_btn({0, 0, 20, 20}, "STOP.png").release();
  ui_btn_stop->set_macos_tooltip("Cancel processing");
  ui_btn_stop->set_selector_action(&ViewProgressTask::act_btn_stop, this);

  if (ui_progress_bar) add_subview(ui_progress_bar);
  // The casts give the list a single element type; without them the braces would mix label and
  // button pointers and the loop would not compile.
  for (ui::View* v : {static_cast<ui::View*>(ui_lab_elapsed_time), static_cast<ui::View*>(ui_lab_val_elapsed_time),
                      static_cast<ui::View*>(ui_lab_estimated_remain_time),
                      static_cast<ui::View*>(ui_lab_val_remain_time), static_cast<ui::View*>(ui_lab_fps_render),
                      static_cast<ui::View*>(ui_lab_val_fps_render), static_cast<ui::View*>(ui_btn_run_pause),
                      static_cast<ui::View*>(ui_btn_stop)})
    add_subview(v);
  // Both calls use the buttons and labels without a null check, so they must come after all of
  // these have been created.
  set_state(ProcessTaskState_Initial);
  resize_view();
}

void ViewProgressTask::set_progress(const ProgressTaskInfo& info) {
  if (ui_progress_bar) ui_progress_bar->set_progress_val(info.percent());
  ui_lab_val_elapsed_time->set_text(info.str_elapsed_time());
  ui_lab_val_remain_time->set_text(info.str_remain_time());
  ui_lab_val_fps_render->set_text(info.str_fps_render());
}

// Leaves the values empty rather than "-", until the first set_progress call of the run fills
// them.
void ViewProgressTask::reset() {
  if (ui_progress_bar) ui_progress_bar->reset_progress();
  ui_lab_val_elapsed_time->set_text("");
  ui_lab_val_remain_time->set_text("");
  ui_lab_val_fps_render->set_text("");
}

void ViewProgressTask::set_state(ProcessTaskState state) {
  toolkit::ViewTaskProgressBar* bar = ui_progress_bar;
  switch (state) {
    // The run button's picture is left alone here: the constructor is the caller, and a new button
    // has not been pressed yet.
    case ProcessTaskState_Initial:
      ui_btn_stop->disable();
      ui_btn_run_pause->enable();
      if (bar) bar->set_progress_color_progress();
      break;
    case ProcessTaskState_Running:
      ui_btn_stop->enable();
      ui_btn_run_pause->enable();
      // Set explicitly although a press already advances the button, so the picture follows the
      // task's state even when the change did not come from a click.
      ui_btn_run_pause->set_state_num(1);
      if (bar) bar->set_progress_color_progress();
      break;
    case ProcessTaskState_Paused:
      ui_btn_stop->enable();
      ui_btn_run_pause->enable();
      ui_btn_run_pause->set_state_num(0);
      if (bar) bar->set_progress_color_pause();
      break;
    case ProcessTaskState_Cancelled:
    case ProcessTaskState_CancelledDelete:
    case ProcessTaskState_EndedWarning:
    case ProcessTaskState_EndedError:
      // A task that was cancelled or ended with a warning or an error cannot be started again from
      // this view: both buttons go dead and the picture returns to "PLAY.png".
      ui_btn_stop->disable();
      ui_btn_run_pause->disable();
      ui_btn_run_pause->set_state_num(0);
      if (bar) bar->set_progress_color_progress();
      break;
    default:  // 6 ended, and values that are no state
      ui_btn_stop->disable();
      ui_btn_run_pause->disable();
      ui_btn_run_pause->set_state_num(0);
      if (bar) bar->set_progress_color_error();
      break;
  }
}

// Places everything from the top edge down, which means subtracting from the height as y grows
// upwards. In a 260 x 120 frame with a 186 x 30 bar, the bar sits at y = 90 and the 20-wide
// buttons at y = 86, at x = 196 and 226.
void ViewProgressTask::resize_view() {
  const ui::Rect b = bounds();
  const double w = b.width, h = b.height;
  double bar_w = 186, bar_h = 30;
  if (ui_progress_bar) {
    bar_w = ui_progress_bar->frame().width;
    bar_h = ui_progress_bar->frame().height;
    ui_progress_bar->set_frame({0, h - bar_h, bar_w, bar_h});
  }
  const double side = ui_btn_run_pause->frame().width;
  const double button_y = h - bar_h - 4;
  ui_btn_run_pause->set_frame({bar_w + 10, button_y, side, side});
  ui_btn_stop->set_frame({bar_w + 10 + side + 10, button_y, side, side});

  const double cap_w = ui_lab_elapsed_time->frame().width;
  double y = h - bar_h - 30;
  const std::pair<toolkit::ViewLabel*, toolkit::ViewLabel*> lines[] = {
      {ui_lab_elapsed_time, ui_lab_val_elapsed_time},
      {ui_lab_estimated_remain_time, ui_lab_val_remain_time},
      {ui_lab_fps_render, ui_lab_val_fps_render}};
  for (const auto& [cap, val] : lines) {
    cap->set_frame({0, y, cap_w, kLineHeight});
    val->set_frame({cap_w + 5, y, w - cap_w - 5, kLineHeight});
    y -= 25;
  }
}

void ViewProgressTask::act_btn_play_pause() {
  // The delegate is held weakly, so a click after it has gone away does nothing.
  UIProgressTaskDelegate* d = delegate_view_.get();
  if (!d) return;
  // The button has already advanced: it now shows "PAUSE.png" when the user pressed play.
  if (ui_btn_run_pause->get_state_num() != 0)
    d->progressTask_clic_play(uuid_);
  else
    d->progressTask_clic_pause(uuid_);
}

void ViewProgressTask::act_btn_stop() {
  if (UIProgressTaskDelegate* d = delegate_view_.get()) d->progressTask_clic_stop(uuid_);
}

}  // namespace pelmo::tasks
