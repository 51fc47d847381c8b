// ViewProgressTask: the block every analysis dialog shows for its task: a progress bar
// with its percentage, a run/pause and a stop button to the right of the bar, and three
// lines under it ("Elapsed:", "Est. remain:", "Process fps:") with their values. The
// dialog feeds it the task's reports (set_progress, set_state) and hears the buttons
// through UIProgressTaskDelegate. The view is not flipped: y grows from the bottom.
#pragma once

#include <string>

#include "platform/ui/view.h"
#include "tasks/framework/process_task_state.h"
#include "tasks/framework/progress_task_info.h"
#include "toolkit/control/weak_delegate.h"

namespace pelmo::toolkit {
class ViewBtnImage;
class ViewLabel;
class ViewTaskProgressBar;
}  // namespace pelmo::toolkit

namespace pelmo::tasks {

// What the progress view's buttons ask for; each passes the view's uuid.
class UIProgressTaskDelegate : public virtual toolkit::DelegateProtocol {
 public:
  virtual void progressTask_clic_play(const std::string& uuid) = 0;   // run or resume
  virtual void progressTask_clic_pause(const std::string& uuid) = 0;  // pause
  virtual void progressTask_clic_stop(const std::string& uuid) = 0;   // cancel
};

class ViewProgressTask : public ui::View {
 public:
  // Builds the parts, shows state 0 with every value "-", and lays them out.
  ViewProgressTask(ui::Rect frame, std::string uuid_task);

  const std::string& uuid() const { return uuid_; }
  void set_delegate_view(UIProgressTaskDelegate* delegate) { delegate_view_ = delegate; }
  UIProgressTaskDelegate* delegate_view() const { return delegate_view_.get(); }

  // The bar's percentage and the three value texts.
  void set_progress(const ProgressTaskInfo& info);
  // The bar at 0 (at once), the three values empty.
  void reset();
  // Buttons and bar colour for the task's state: only states 0, 2 and 3 leave a button
  // to press, since a dialog's task runs once.
  void set_state(ProcessTaskState state);
  void resize_view();

  // Button actions.
  void act_btn_play_pause();
  void act_btn_stop();

  // Parts, owned as subviews. The bar is null when its mask picture is missing.
  toolkit::ViewTaskProgressBar* ui_progress_bar = nullptr;
  toolkit::ViewLabel* ui_lab_elapsed_time = nullptr;
  toolkit::ViewLabel* ui_lab_val_elapsed_time = nullptr;
  toolkit::ViewLabel* ui_lab_estimated_remain_time = nullptr;
  toolkit::ViewLabel* ui_lab_val_remain_time = nullptr;
  toolkit::ViewLabel* ui_lab_fps_render = nullptr;
  toolkit::ViewLabel* ui_lab_val_fps_render = nullptr;
  toolkit::ViewBtnImage* ui_btn_run_pause = nullptr;  // state 0 "PLAY.png", 1 "PAUSE.png"
  toolkit::ViewBtnImage* ui_btn_stop = nullptr;

 private:
  const std::string uuid_;
  toolkit::WeakDelegate<UIProgressTaskDelegate> delegate_view_;
};

}  // namespace pelmo::tasks
