// The state of a background task, used both for the state it is in and for the state the
// interface asks for.
#pragma once

#include <cstdint>

namespace pelmo::tasks {

using ProcessTaskState = std::uint64_t;
enum : ProcessTaskState {
  ProcessTaskState_Initial = 0,  // created, never started
  ProcessTaskState_Running = 2,
  ProcessTaskState_Paused = 3,
  ProcessTaskState_Cancelled = 4,
  ProcessTaskState_CancelledDelete = 5,  // a request; ends as 4 when the task honours it
  ProcessTaskState_Ended = 6,
  ProcessTaskState_EndedWarning = 7,
  ProcessTaskState_EndedError = 8,
};

}  // namespace pelmo::tasks
