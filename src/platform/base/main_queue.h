// The main queue: blocks posted from any thread run in FIFO order on the main thread.
// The application connects it to its event loop with set_main_queue_wakeup(); engine
// tests leave it unconnected and run the posted blocks with drain_main_queue().
#pragma once

#include <cstddef>
#include <functional>

namespace pelmo {

// Appends `fn` to the main queue. Callable from any thread.
void post_to_main(std::function<void()> fn);

// Runs the blocks queued so far, in order, on the calling thread (the main thread).
// Blocks posted while draining run too. Returns how many ran.
std::size_t drain_main_queue();

// `wakeup` is called (on the posting thread) after each post, so an event loop can
// schedule drain_main_queue() on a later turn. Empty to disconnect.
void set_main_queue_wakeup(std::function<void()> wakeup);

}  // namespace pelmo
