// The task holds its delegate weakly through a weak_ptr, while the dialogs are windows
// owned by their owner: each dialog keeps one relay in a shared_ptr, gives the task that
// relay, and detaches it when it goes away, so a report still queued on the main queue
// then reaches nobody. Main thread only.
#pragma once

#include <string>
#include <vector>

#include "tasks/framework/process_task_delegate.h"

namespace pelmo::tasks {

class TaskReportRelay : public ProcessTaskMsgSendDelegate {
 public:
  explicit TaskReportRelay(ProcessTaskMsgSendDelegate* target) : target_(target) {}
  void detach() { target_ = nullptr; }

  void processTask_update_state(ProcessTaskState state, const std::string& sender) override {
    if (target_) target_->processTask_update_state(state, sender);
  }
  void processTask_update_progress(const ProgressTaskInfo& info, const std::string& sender) override {
    if (target_) target_->processTask_update_progress(info, sender);
  }
  void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) override {
    if (target_) target_->processTask_have_new_logs(lines, sender);
  }

 private:
  ProcessTaskMsgSendDelegate* target_;
};

}  // namespace pelmo::tasks
