// Scheduling of the threads that feed the sound device: the device callback's thread and the
// output mixer. On a busy machine a thread of normal priority can wait longer than the
// device's queue lasts, and the device then plays a hole. Each thread asks for real-time
// scheduling the way the system grants it (its own limit, then the desktop's RealtimeKit
// service), else for a raised priority, and goes on as it is where everything is refused.
#pragma once

#include <sys/types.h>

enum class SoundThreadPriority {
  normal,     // every request was refused
  raised,     // a lower niceness
  realtime,   // SCHED_FIFO
};

// The kernel's id of the calling thread.
pid_t sound_thread_id();

// Asks for real-time scheduling at `rt_priority` (1..99, lowered to what the system allows)
// for the thread `tid` of this process, else for niceness `nice_level`. Blocks for a
// moment when it asks RealtimeKit: never call it from a device callback.
SoundThreadPriority sound_thread_raise_priority(pid_t tid, int rt_priority, int nice_level);

// What the thread runs with now.
SoundThreadPriority sound_thread_priority_of(pid_t tid);
