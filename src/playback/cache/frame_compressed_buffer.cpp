#include "playback/cache/frame_compressed_buffer.h"

#include <algorithm>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "playback/file/play_log.h"

using pelmo::play_log;

namespace {

// Two plays that decode the same frames at the same ticks.
bool same_play(const AccessFrame& a, const AccessFrame& b) {
  return a.duration_f == b.duration_f && a.coeff_play == b.coeff_play && a.play_mode == b.play_mode &&
         a.in_point == b.in_point && a.out_point == b.out_point;
}

}  // namespace

FrameCompressedBuffer::FrameCompressedBuffer(uint32_t buf_frame_size, uint64_t min_buffering) {
  if (buf_frame_size == 0) throw std::runtime_error("Invalid nb frames");
  min_buffering_play = std::min<uint64_t>(min_buffering, buf_frame_size);
  array_lock_fifo = std::make_unique<std::mutex[]>(buf_frame_size);
  fifo_tick = std::make_unique<uint64_t[]>(buf_frame_size);
  slot_decoded = std::make_unique<bool[]>(buf_frame_size);
  try {
    frame_pause = video_frame_alloc();
    fifo_play.array = new VideoFrame*[buf_frame_size]();
    for (uint32_t i = 0; i < buf_frame_size; ++i) {
      fifo_play.array[i] = video_frame_alloc();
      fifo_play.nb_frames = i + 1;
    }
  } catch (...) {
    reset();
    throw;
  }
}

FrameCompressedBuffer::~FrameCompressedBuffer() {
  play_log("Dealloc Frame Buffering");
  stop_readers();
  // The slots go: a worker still in a read must end first, however long its read takes.
  pause_reader.join();
  reap_stopped_workers(true);
  reset();
}

void FrameCompressedBuffer::reset() {
  {
    std::lock_guard pause(objLockBufPause);
    video_frame_free(&frame_pause);
  }
  std::lock_guard global(objLockGlobalBufPlay);
  for (uint32_t i = 0; i < fifo_play.nb_frames; ++i) {
    std::lock_guard slot(array_lock_fifo[i]);
    video_frame_free(&fifo_play.array[i]);
  }
  delete[] fifo_play.array;
  fifo_play.array = nullptr;
  fifo_play.nb_frames = 0;
  clear_locked();
}

bool FrameCompressedBuffer::set_new_file(std::shared_ptr<FrameSource> file) {
  {
    std::lock_guard global(objLockGlobalBufPlay);
    file_play_obj = file;
    // Frames of the previous movie are not frames of this one.
    clear_locked();
  }
  bool shaped = false;
  AccessFrame access{0, 0, 0, -1, -1};
  if (file) {
    shaped = alloc_realloc_buffering_for_hap_codec(file->get_hap_descriptor(), file->get_width(), file->get_height(),
                                                   file->have_alpha());
    access.duration_f = file->get_duration_f();
  }
  {
    std::lock_guard global(objLockGlobalBufPlay);
    access.play_mode = acces_frame.play_mode;
    acces_frame = access;
    decode_ticks = 0;
    ++ring_generation;
  }
  slot_free.notify_all();
  return shaped;
}

bool FrameCompressedBuffer::alloc_realloc_buffering_for_hap_codec(VideoDataDescriptor descriptor, uint32_t width,
                                                                  uint32_t height, bool /*have_alpha*/) {
  try {
    {
      std::lock_guard pause(objLockBufPause);
      if (frame_pause) video_frame_realloc_dxt(frame_pause, width, height, descriptor);
    }
    std::lock_guard global(objLockGlobalBufPlay);
    ++ring_generation;
    for (uint32_t i = 0; i < fifo_play.nb_frames; ++i) {
      std::lock_guard slot(array_lock_fifo[i]);
      video_frame_realloc_dxt(fifo_play.array[i], width, height, descriptor);
    }
    return true;
  } catch (const std::bad_alloc&) {
    play_log("Memory error");
  } catch (const std::runtime_error& e) {
    play_log("Runtime error : %s", e.what());
  } catch (...) {
    play_log("Unknown error alloc dxt buf");
  }
  return false;
}

void FrameCompressedBuffer::set_new_play_mode(uint32_t mode) {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.play_mode = mode;
}

uint32_t FrameCompressedBuffer::get_play_mode() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return acces_frame.play_mode;
}

void FrameCompressedBuffer::set_coeff_play(int32_t coeff) {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.coeff_play = coeff;
}

int32_t FrameCompressedBuffer::get_coeff_play() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return acces_frame.coeff_play;
}

void FrameCompressedBuffer::set_in_p(int32_t frame) {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.in_point = frame;
  if (acces_frame.out_point >= 0 && acces_frame.out_point < frame) acces_frame.out_point = -1;
}

void FrameCompressedBuffer::set_out_p(int32_t frame) {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.out_point = frame;
  if (frame >= 0 && frame < acces_frame.in_point) acces_frame.in_point = -1;
}

void FrameCompressedBuffer::reset_in_p() {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.in_point = -1;
}

void FrameCompressedBuffer::reset_out_p() {
  std::lock_guard global(objLockGlobalBufPlay);
  acces_frame.out_point = -1;
}

int32_t FrameCompressedBuffer::get_in_point() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return acces_frame.in_point;
}

int32_t FrameCompressedBuffer::get_out_point() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return acces_frame.out_point;
}

bool FrameCompressedBuffer::load_pause_frame(uint32_t frame) {
  std::shared_ptr<FrameSource> file;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    file = file_play_obj;
  }
  std::lock_guard pause(objLockBufPause);
  if (!file || !frame_pause) return false;
  return file->read_and_decode_frame(frame, frame_pause);
}

bool FrameCompressedBuffer::load_pause_frame_or_later(uint32_t frame, std::function<void(uint32_t)> done) {
  // While a read hangs, the pause reader's read waits behind it: the caller is not held for
  // a frame that cannot come in time.
  bool storage_waits = false;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    storage_waits = file_play_obj && file_play_obj->read_waits();
  }
  std::unique_lock request(pause_request_lock);
  // Read by the pause reader, after the read it may be in: only the last frame asked for
  // is decoded and told.
  const uint64_t asked = ++pause_asked;
  pause_wanted = frame;
  pause_done = std::move(done);
  pause_caller_waits = true;
  if (!pause_reader.running()) pause_reader.start([this](const pelmo::Worker&) { pause_reader_loop(); });
  pause_requested.notify_all();
  const bool in_time = pause_finished.wait_for(request, std::chrono::duration<double>(storage_waits ? 0 : kPauseWait),
                                               [&] { return pause_decoded == asked; });
  pause_caller_waits = false;
  if (in_time) pause_done = nullptr;  // the caller shows it
  return in_time;
}

void FrameCompressedBuffer::pause_reader_loop() {
  std::unique_lock request(pause_request_lock);
  while (!pause_reader.stop_requested()) {
    pause_requested.wait(request, [this] { return pause_reader.stop_requested() || pause_wanted.has_value(); });
    if (pause_reader.stop_requested()) break;
    const uint32_t frame = *pause_wanted;
    const uint64_t asked = pause_asked;
    pause_wanted.reset();
    request.unlock();
    pause_reading.store(true);
    load_pause_frame(frame);
    pause_reading.store(false);
    request.lock();
    if (pause_asked != asked) continue;  // another frame was asked for meanwhile
    pause_decoded = asked;
    pause_finished.notify_all();
    if (!pause_caller_waits && pause_done) {
      const std::function<void(uint32_t)> tell = std::move(pause_done);
      pause_done = nullptr;
      request.unlock();
      tell(frame);
      request.lock();
    }
  }
}

int64_t FrameCompressedBuffer::acquire_first_cache_frame(VideoFrame** frame) {
  int64_t slot;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    slot = first_locked();
  }
  if (slot < 0) return -1;
  // The worker writes only past the ready frames, so it never holds this lock for long.
  array_lock_fifo[slot].lock();
  *frame = fifo_play.array[slot];
  return slot;
}

void FrameCompressedBuffer::consume_first_cache_frame_at_index(int64_t slot) {
  unlock_fifo_frame(slot);
  {
    std::lock_guard global(objLockGlobalBufPlay);
    const int64_t first = first_locked();
    if (first != slot)
      play_log("Warn : first fifo frame change (prev : %lld ; new : %lld)", (long long)slot, (long long)first);
    if (nb_items_cache > 0) {
      // The front moves on even when the ring runs empty: the worker may be decoding into
      // the slot after the last ready one, and that slot must become the front. Only
      // clearing the cache goes back to slot 0.
      const int64_t next = get_next_indice(index_first_f);
      if (next < 0) {
        play_log("Warn : can't increment first fifo frame");
        index_first_f = 0;
      } else {
        index_first_f = static_cast<uint32_t>(next);
      }
      --nb_items_cache;
    }
  }
  slot_free.notify_all();
}

uint32_t FrameCompressedBuffer::release_late_cache_frames(uint64_t due) {
  uint32_t released = 0;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    due_tick = std::max(due_tick, due);
    // The newest ready frame stays: when the due one is not decoded yet, it is the best
    // there is. The worker writes only past the ready frames, so no slot lock is needed.
    while (nb_items_cache > 1 && fifo_tick[index_first_f] < due) {
      index_first_f = static_cast<uint32_t>(get_next_indice(index_first_f));
      --nb_items_cache;
      ++released;
    }
  }
  if (released > 0) slot_free.notify_all();
  return released;
}

uint64_t FrameCompressedBuffer::get_first_cache_frame_tick() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return nb_items_cache == 0 ? 0 : fifo_tick[index_first_f];
}

bool FrameCompressedBuffer::cache_min_buffer_frame_from_frame(uint32_t frame) {
  {
    std::lock_guard global(objLockGlobalBufPlay);
    if (preroll && preroll->from == frame && same_play(preroll->access, acces_frame)) {
      // Its ticks count from this frame, as the play's do: the workers go on after them.
      preroll.reset();
      slot_free.notify_all();
      return true;
    }
  }
  const bool ok = prefill(frame);
  slot_free.notify_all();  // a worker waiting on the full ring it emptied goes on
  return ok;
}

bool FrameCompressedBuffer::prefill(uint32_t frame) {
  std::lock_guard global(objLockGlobalBufPlay);
  clear_locked();
  const std::shared_ptr<FrameSource> file = file_play_obj;
  uint32_t current = frame;
  uint32_t decoded = 0;
  bool ok = true;
  for (; decoded < min_buffering_play && decoded < fifo_play.nb_frames; ++decoded) {
    // A read that hangs would hold the caller as long: the workers decode the rest.
    if (file && file->read_waits()) break;
    try {
      current = access_frame_next(acces_frame, current);
    } catch (const std::exception& e) {
      play_log("Error caching frames : %s", e.what());
      ok = false;
      break;
    }
    // A slot a worker stopped in a hanging read still holds: the workers decode the rest.
    std::unique_lock slot(array_lock_fifo[decoded], std::try_to_lock);
    if (!slot.owns_lock()) break;
    // A failed decode leaves the frame marked corrupt: it is delivered all the same.
    if (file) {
      file->read_and_decode_frame(current, fifo_play.array[decoded]);
    } else {
      fifo_play.array[decoded]->frame_number = current;
      fifo_play.array[decoded]->status_flags = VIDEO_FRAME_STATUS_CORRUPT;
    }
    fifo_tick[decoded] = decoded + 1;
  }
  last_frame_cache = current;
  last_tick_cache = decoded;
  nb_items_cache = decoded;
  return ok;
}

void FrameCompressedBuffer::preroll_from_frame(uint32_t frame, int32_t step, uint32_t count) {
  {
    std::lock_guard global(objLockGlobalBufPlay);
    if (acces_frame.coeff_play != 0) return;
    clear_locked();
    AccessFrame access = acces_frame;
    access.coeff_play = step;
    preroll = Preroll{frame, access, count};
    last_frame_cache = frame;
  }
  slot_free.notify_all();
}

uint32_t FrameCompressedBuffer::fill_limit_locked() const {
  if (preroll) return std::min(preroll->count, fifo_play.nb_frames);
  return acces_frame.coeff_play != 0 ? fifo_play.nb_frames : 0;
}

void FrameCompressedBuffer::clear_current_cache() {
  {
    std::lock_guard global(objLockGlobalBufPlay);
    clear_locked();
  }
  slot_free.notify_all();
}

void FrameCompressedBuffer::clear_locked() {
  last_frame_cache = 0;
  last_tick_cache = 0;
  due_tick = 0;
  // Each run learns its own decode time: another speed or place of the movie decodes at
  // another pace, and a run that starts from a stale aim skips its first frames.
  decode_ticks = 0;
  if (nb_items_cache > fifo_play.nb_frames && fifo_play.nb_frames > 0)
    play_log("Warn nb items wait (%lld) > fifo size (%lu)", (long long)nb_items_cache,
             (unsigned long)fifo_play.nb_frames);
  index_first_f = 0;
  nb_items_cache = 0;
  nb_pending = 0;
  for (uint32_t i = 0; i < fifo_play.nb_frames; ++i) slot_decoded[i] = false;
  preroll.reset();
  ++ring_generation;
}

void FrameCompressedBuffer::start_bg_thread_cache_frame() {
  // Workers that run (a preroll) go on; one that ended on an error is started again.
  const bool all_run = !bg_workers.empty() && std::all_of(bg_workers.begin(), bg_workers.end(),
                                                          [](const auto& w) { return w->running(); });
  if (is_bg_process_running.load() && all_run) {
    slot_free.notify_all();
    return;
  }
  stop_bg_thread_cache_frame();
  reap_stopped_workers(false);
  auto left = std::make_shared<uint32_t>(kWorkers);
  {
    std::lock_guard global(objLockGlobalBufPlay);
    crew_left = left;
  }
  is_bg_process_running.store(true);
  bg_workers.clear();
  for (uint32_t i = 0; i < kWorkers; ++i) {
    // A worker whose run has ended is started again: its thread is woken at once, where a
    // new one can wait long for its first turn on a busy machine.
    std::unique_ptr<pelmo::Worker> w;
    const auto idle = std::find_if(stopped_workers.begin(), stopped_workers.end(),
                                   [](const std::unique_ptr<pelmo::Worker>& s) { return !s->running(); });
    if (idle != stopped_workers.end()) {
      w = std::move(*idle);
      stopped_workers.erase(idle);
    } else {
      w = std::make_unique<pelmo::Worker>();
    }
    w->start([this, left](const pelmo::Worker& self) {
      worker_loop(self);
      {
        std::lock_guard global(objLockGlobalBufPlay);
        --*left;
      }
      slot_free.notify_all();
    });
    bg_workers.push_back(std::move(w));
  }
}

void FrameCompressedBuffer::stop_bg_thread_cache_frame() {
  if (!is_bg_process_running.load()) return;
  {
    // Under the lock, so a worker about to wait cannot miss the request.
    std::unique_lock global(objLockGlobalBufPlay);
    for (const auto& w : bg_workers) w->request_stop();
    slot_free.notify_all();
    // The frames being decoded are done in a moment; a read that hangs is not waited for.
    const std::shared_ptr<uint32_t> left = crew_left;
    if (left && !(file_play_obj && file_play_obj->read_waits()))
      slot_free.wait_for(global, std::chrono::duration<double>(kStopWait), [&left] { return *left == 0; });
  }
  for (auto& w : bg_workers) stopped_workers.push_back(std::move(w));
  bg_workers.clear();
  is_bg_process_running.store(false);
  reap_stopped_workers(false);
}

void FrameCompressedBuffer::stop_readers() {
  stop_bg_thread_cache_frame();
  {
    std::lock_guard request(pause_request_lock);
    pause_wanted.reset();
    pause_done = nullptr;
    pause_reader.request_stop();
  }
  pause_requested.notify_all();
}

bool FrameCompressedBuffer::reader_in_read() const {
  return pause_reading.load() || std::any_of(stopped_workers.begin(), stopped_workers.end(),
                                             [](const std::unique_ptr<pelmo::Worker>& w) { return w->running(); });
}

void FrameCompressedBuffer::reap_stopped_workers(bool all) {
  // As many ended workers as a start takes are kept for it; the others' threads end.
  uint32_t kept = 0;
  std::erase_if(stopped_workers, [all, &kept](const std::unique_ptr<pelmo::Worker>& w) {
    if (all) return true;
    if (w->running()) return false;
    return kept++ >= kWorkers;
  });
}

void FrameCompressedBuffer::worker_loop(const pelmo::Worker& self) {
  try {
    while (!self.stop_requested()) {
      {
        std::unique_lock global(objLockGlobalBufPlay);
        // A full ring waits for the clock to give a slot back instead of spinning a core.
        slot_free.wait(global, [this, &self] { return self.stop_requested() || !slots_taken_locked(); });
        if (self.stop_requested()) break;
      }
      worker_step(&self);
    }
  } catch (const std::exception& e) {
    // A range set against the rules ends the read-ahead, not the program.
    play_log("Error : frame cache worker stopped : %s", e.what());
  } catch (...) {
    play_log("Error : frame cache worker stopped : unknown error");
  }
}

void FrameCompressedBuffer::act_bg_thread_cache_next_frame() { worker_step(nullptr); }

void FrameCompressedBuffer::worker_step(const pelmo::Worker* self) {
  uint32_t next;
  uint32_t write;
  uint64_t tick;
  uint64_t generation;
  uint64_t due_at_start;
  std::shared_ptr<FrameSource> file;
  VideoFrame* target;
  std::unique_lock<std::mutex> slot;
  std::mutex* busy = nullptr;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    // A worker stopped takes no slot: it may not be waited for.
    if (slots_taken_locked() || (self && self->stop_requested())) return;
    // The slot after the ready ones and those other workers took.
    write = static_cast<uint32_t>(loop_indice(int64_t{index_first_f} + nb_items_cache + nb_pending));
    // Taken before the global lock goes, so the slot cannot be reshaped or freed before
    // the decode. The clock never holds this slot: it lies past the ready frames. A worker
    // stopped in a read that hangs may still hold it from before the ring was emptied: it
    // is waited for without the global lock, and the step tried again.
    slot = std::unique_lock(array_lock_fifo[write], std::try_to_lock);
    if (!slot.owns_lock()) {
      busy = &array_lock_fifo[write];
    } else {
      // A frame whose tick has come could only be shown late: a worker that fell behind
      // goes straight to the first frame still ahead of the clock once decoded.
      constexpr double kMostAhead = 8;  // ticks: a hung read does not send the workers far ahead
      tick = std::max(last_tick_cache + 1,
                      due_tick + 1 + static_cast<uint64_t>(std::min(decode_ticks, kMostAhead) + 0.5));
      due_at_start = due_tick;
      next = access_frame_after(worker_access_locked(), last_frame_cache, static_cast<int64_t>(tick - last_tick_cache));
      generation = ring_generation;
      file = file_play_obj;
      target = fifo_play.array[write];
      ++nb_pending;
      last_frame_cache = next;
      last_tick_cache = tick;
    }
  }
  if (busy) {
    std::lock_guard wait(*busy);
    return;
  }
  if (file) {
    file->read_and_decode_frame(next, target);
  } else {
    target->frame_number = next;
    target->status_flags = VIDEO_FRAME_STATUS_CORRUPT;
  }
  slot.unlock();
  {
    std::lock_guard global(objLockGlobalBufPlay);
    if (generation != ring_generation) return;  // emptied or reshaped meanwhile
    decode_ticks += (static_cast<double>(due_tick - due_at_start) - decode_ticks) * 0.25;
    // Frames given back meanwhile moved the front, not the end: the slots taken still
    // follow the ready frames. The frames decoded become ready in order.
    fifo_tick[write] = tick;
    slot_decoded[write] = true;
    while (nb_pending > 0) {
      const auto after = static_cast<uint32_t>(loop_indice(int64_t{index_first_f} + nb_items_cache));
      if (!slot_decoded[after]) break;
      slot_decoded[after] = false;
      ++nb_items_cache;
      --nb_pending;
    }
  }
  // A worker waiting for a slot is not woken here: a frame made ready frees none.
}

bool FrameCompressedBuffer::load_frame(uint32_t frame, uint32_t slot) {
  std::shared_ptr<FrameSource> file;
  std::unique_lock<std::mutex> lock;
  {
    std::lock_guard global(objLockGlobalBufPlay);
    if (slot >= fifo_play.nb_frames || !file_play_obj) return false;
    file = file_play_obj;
    lock = std::unique_lock(array_lock_fifo[slot]);
  }
  return file->read_and_decode_frame(frame, fifo_play.array[slot]);
}

bool FrameCompressedBuffer::is_queue_empty() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return nb_items_cache == 0;
}

bool FrameCompressedBuffer::is_queue_full() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return queue_full_locked();
}

int64_t FrameCompressedBuffer::get_indice_first_cache_frame() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return first_locked();
}

int64_t FrameCompressedBuffer::get_indice_last_cache_frame() const {
  std::lock_guard global(objLockGlobalBufPlay);
  return last_locked();
}

int64_t FrameCompressedBuffer::last_locked() const {
  if (nb_items_cache == 0) return -1;
  return loop_indice(int64_t{index_first_f} + nb_items_cache - 1);
}

int64_t FrameCompressedBuffer::loop_indice(int64_t index) const {
  if (index < 0 || fifo_play.nb_frames == 0) return -1;
  return index % fifo_play.nb_frames;
}

int64_t FrameCompressedBuffer::get_next_indice(int64_t index) const {
  if (index < 0) return -1;
  return loop_indice(index + 1);
}

void FrameCompressedBuffer::lock_fifo_frame(int64_t slot) {
  if (slot >= 0 && slot < fifo_play.nb_frames) array_lock_fifo[slot].lock();
}

void FrameCompressedBuffer::unlock_fifo_frame(int64_t slot) {
  if (slot >= 0 && slot < fifo_play.nb_frames) array_lock_fifo[slot].unlock();
}
