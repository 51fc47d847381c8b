// How a task reports to its owner. Every call arrives on the main queue, later than the
// moment the task changed: a state change made on the main thread is heard on a later turn.
#pragma once

#include <string>
#include <vector>

#include "tasks/framework/process_task_state.h"
#include "tasks/framework/progress_task_info.h"

namespace pelmo::tasks {

class ProcessTaskMsgSendDelegate {
 public:
  virtual ~ProcessTaskMsgSendDelegate() = default;
  // `sender` is the task's uuid.
  virtual void processTask_update_state(ProcessTaskState state, const std::string& sender) = 0;
  virtual void processTask_update_progress(const ProgressTaskInfo& info, const std::string& sender) = 0;
  // Lines not delivered before, in order; never empty.
  virtual void processTask_have_new_logs(const std::vector<std::string>& lines, const std::string& sender) = 0;
};

}  // namespace pelmo::tasks
