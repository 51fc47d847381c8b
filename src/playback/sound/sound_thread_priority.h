// Scheduling of the threads that feed the sound device: the device callback's thread and the
// output mixer. On a busy machine a thread of normal priority can wait longer than the
// device's queue lasts, and the device then plays a hole. Each thread asks for real-time
// scheduling the way the system grants it (its own limit, then the desktop's RealtimeKit
// service), else for a raised priority, and goes on as it is where everything is refused.
#pragma once

#include <sys/types.h>

// Real-time priorities of the sound threads (the device's above the mixer's, the mixer's
// above the source reader's that fills its ring, all far below the sound server's own), and
// the niceness asked for where real-time is refused.
constexpr int kDeviceThreadRtPriority = 12;
constexpr int kMixerThreadRtPriority = 10;
constexpr int kSourceReaderRtPriority = 8;
constexpr int kSoundThreadNice = -11;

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
