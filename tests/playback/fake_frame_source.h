// A movie without a file for the frame cache tests: "decoding" frame n stamps n into every
// 32-bit word of plane 0, after an optional random delay, and an optional gate holds the
// decode of one chosen frame until the test opens it.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>

#include "playback/file/frame_source.h"

namespace pelmo::testing {

class FakeFrameSource : public FrameSource {
 public:
  explicit FakeFrameSource(uint32_t duration, uint32_t max_delay_us = 0, uint32_t width = 16, uint32_t height = 16)
      : duration_(duration), max_delay_us_(max_delay_us), width_(width), height_(height) {}

  uint32_t get_duration_f() const override { return duration_; }
  uint32_t get_width() const override { return width_; }
  uint32_t get_height() const override { return height_; }
  VideoDataDescriptor get_hap_descriptor() const override { return descriptor; }
  bool have_alpha() const override { return false; }

  bool read_and_decode_frame(uint32_t index, VideoFrame* frame) override {
    started.fetch_add(1);
    in_progress.fetch_add(1);
    wait_gate(index);
    if (max_delay_us_ > 0) {
      thread_local std::minstd_rand rng(std::random_device{}());
      std::this_thread::sleep_for(std::chrono::microseconds(rng() % (max_delay_us_ + 1)));
    }
    frame->frame_number = index;
    frame->status_flags = 0;
    stamp(frame, index);
    in_progress.fetch_sub(1);
    return true;
  }

  // Holds the decode of `frame` until open_gate().
  void close_gate(uint32_t frame) {
    std::lock_guard lock(gate_lock_);
    gate_frame_ = frame;
    gate_open_ = false;
  }
  void open_gate() {
    {
      std::lock_guard lock(gate_lock_);
      gate_open_ = true;
    }
    gate_changed_.notify_all();
  }
  // Waits until a decode is held at the gate.
  void wait_at_gate() {
    std::unique_lock lock(gate_lock_);
    gate_changed_.wait(lock, [this] { return waiting_; });
  }

  static void stamp(VideoFrame* frame, uint32_t value) {
    for (uint32_t off = 0; off + 4 <= frame->data_size[0]; off += 4) std::memcpy(frame->data[0] + off, &value, 4);
  }
  // True when every word of plane 0 holds `value`.
  static bool stamped(const VideoFrame* frame, uint32_t value) {
    if (frame->data_size[0] < 4) return false;
    for (uint32_t off = 0; off + 4 <= frame->data_size[0]; off += 4) {
      uint32_t v;
      std::memcpy(&v, frame->data[0] + off, 4);
      if (v != value) return false;
    }
    return true;
  }

  VideoDataDescriptor descriptor = VIDEO_DATA_HAP;
  std::atomic<uint64_t> started{0};
  std::atomic<int> in_progress{0};

 private:
  void wait_gate(uint32_t index) {
    std::unique_lock lock(gate_lock_);
    if (gate_open_ || index != gate_frame_) return;
    waiting_ = true;
    gate_changed_.notify_all();
    gate_changed_.wait(lock, [this] { return gate_open_; });
    waiting_ = false;
  }

  uint32_t duration_, max_delay_us_, width_, height_;
  std::mutex gate_lock_;
  std::condition_variable gate_changed_;
  uint32_t gate_frame_ = 0;
  bool gate_open_ = true;
  bool waiting_ = false;
};

}  // namespace pelmo::testing
