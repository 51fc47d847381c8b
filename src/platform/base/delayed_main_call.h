// Calls on the main queue after a delay, for code that must not depend on the window
// system (the task framework's coalescing timers). One timer thread keeps the deadlines on
// the steady clock and posts each call to the main queue when it is due, so the call runs
// wherever the main queue is drained: the application's event loop, or a test's own
// drain_main_queue().
#pragma once

#include <functional>

namespace pelmo {

// Posts `fn` to the main queue once `seconds` have passed (values below 0 count as 0).
// Callable from any thread. Calls due at the same moment are posted in the order they
// were asked for. A call cannot be withdrawn: whoever may cancel checks its own state
// when the call runs.
void post_to_main_after(double seconds, std::function<void()> fn);

}  // namespace pelmo
