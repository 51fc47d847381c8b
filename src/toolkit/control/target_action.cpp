/*
 * Hands a control's stored call to the main queue.
 */
#include "toolkit/control/target_action.h"

#include "platform/base/main_queue.h"

namespace pelmo::toolkit {

void TargetAction::send_later() const {
  if (!call_) return;
  post_to_main(call_);
}

}  // namespace pelmo::toolkit
