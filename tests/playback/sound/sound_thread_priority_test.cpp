// The sound threads' request for priority: what it answers is what the thread then runs with,
// whatever the system grants, and a refusal leaves the thread as it was.
#include <gtest/gtest.h>

#include <sched.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "playback/sound/audio_monitor_device.h"
#include "playback/sound/sound_thread_priority.h"

namespace {

TEST(SoundThreadPriority, AnswersWhatTheThreadRunsWith) {
  SoundThreadPriority granted{}, now{};
  pid_t tid = 0;
  std::thread t([&] {
    tid = sound_thread_id();
    granted = sound_thread_raise_priority(tid, 10, -11);
    now = sound_thread_priority_of(tid);
  });
  t.join();
  EXPECT_GT(tid, 0);
  EXPECT_EQ(granted, now);
}

TEST(SoundThreadPriority, AnotherThreadOfTheProcessIsRaisedByItsId) {
  std::atomic<pid_t> tid{0};
  std::atomic<bool> done{false};
  std::thread t([&] {
    tid = sound_thread_id();
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (tid == 0) std::this_thread::yield();
  const SoundThreadPriority before = sound_thread_priority_of(tid);
  const SoundThreadPriority granted = sound_thread_raise_priority(tid, 10, -11);
  EXPECT_EQ(granted, sound_thread_priority_of(tid));
  EXPECT_GE(int(granted), int(before));
  // The caller is left as it was.
  EXPECT_NE(sound_thread_id(), tid.load());
  done = true;
  t.join();
}

// How far the output mixer reads ahead of the device.
TEST(AudioMonitorReadAhead, CoversTwoOfTheDevicesLargestRequests) {
  struct Case {
    uint32_t queue, largest, requests, capacity, want;
  } cases[] = {
      // Until the device's requests are known: two of the largest period.
      {1920, 1920, 0, 65536, 2 * kAudioMonitorLargestPeriod},
      {1920, 1920, kAudioMonitorRequestsToLearn - 1, 65536, 2 * kAudioMonitorLargestPeriod},
      // Then two of its largest request, never less than the busy machine's read-ahead.
      {1920, 1920, kAudioMonitorRequestsToLearn, 65536, kAudioMonitorBusyReadAhead},
      {4800, 4800, 100, 65536, 9600},
      {1920, 8192, 100, 65536, 16384},  // PipeWire's largest period on a small queue
      {1920, 15424, 100, 65536, 30848},
      {1920, 15424, 100, 20000, 20000},  // never more than the ring holds
  };
  for (const Case& c : cases) {
    AudioMonitorCallbackData d;
    d.queue_frames = c.queue;
    d.largest_request = c.largest;
    d.requests = c.requests;
    EXPECT_EQ(audio_monitor_read_ahead(d, c.capacity), c.want)
        << "queue " << c.queue << ", largest " << c.largest << ", requests " << c.requests;
  }
}

}  // namespace
