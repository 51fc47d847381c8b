// FrameCompressedBuffer: the read-ahead cache of playback. A fixed ring of texture frames,
// shaped once per movie, that background workers fill with decoded frames in playback
// order (any step, forwards or backwards, clamped or looped inside the in/out range) while
// the playback clock takes them from the front; plus one pause frame for the still picture.
// Two workers decode the next frames side by side, each into the slot it took in order: a
// frame is ready once it and every frame before it are decoded, so the clock sees them in
// playback order. A heavy movie on a busy machine gets two frames decoded at a time.
//
// Every frame in the ring carries its tick: the playback clock's tick it is due at, counted
// from the start of play (the frame on screen then is tick 0, the prefill's frames ticks 1,
// 2, ...). The clock tells the cache which tick is due; frames already late are released
// unshown, and the workers skip decoding them, aiming at the frame due when a decode will be
// done, so a machine that falls behind drops frames instead of showing the picture later
// and later.
//
// While paused the workers decode nothing but a preroll: the first few frames of the play
// that would start from the still picture. A play that starts there, at that step, range and
// mode, keeps them as its ticks 1, 2, ..., so its first frames wait for no read from a slow
// disk; any other play empties them.
//
// A read that hangs (a network share, a sleeping disk) never holds the calling thread:
// stopping the workers waits a moment for the frames they are decoding, then leaves a
// worker still in its read to end on its own; what it brings back belongs to an emptied
// ring and is dropped. The calling thread reads nothing while another read is going on
// for long: the first frames of a play are then left to the workers. The pause frame is
// decoded by a reader of its own, waited for a moment, and told when it comes later.
//
// Locks: the global lock guards the ring indices, the counts, the newest frame number, the
// range and the step; one lock per slot is held while the slot is decoded into and while the
// clock uploads it; the pause lock guards the pause frame. Order: global before slot; the
// movie's own locks are taken inside a slot or pause lock, never the other way round.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "media/frame/video_frame.h"
#include "platform/base/worker.h"
#include "playback/cache/access_frame.h"
#include "playback/file/frame_source.h"

struct ArrayVideoFrame {
  VideoFrame** array;
  uint32_t nb_frames;
};

class FrameCompressedBuffer {
 public:
  // `buf_frame_size` slots; `min_buffering` frames decoded before play starts (at most the
  // slot count). Throws "Invalid nb frames" for 0 slots, std::bad_alloc.
  FrameCompressedBuffer(uint32_t buf_frame_size, uint64_t min_buffering);
  ~FrameCompressedBuffer();
  FrameCompressedBuffer(const FrameCompressedBuffer&) = delete;
  FrameCompressedBuffer& operator=(const FrameCompressedBuffer&) = delete;

  // Frees the pause frame and every slot.
  void reset();

  // Takes the movie, empties the ring, shapes every frame for it and sets the range to the
  // whole movie with step 0. False when the frames could not be shaped (logged).
  bool set_new_file(std::shared_ptr<FrameSource> file);
  bool alloc_realloc_buffering_for_hap_codec(VideoDataDescriptor descriptor, uint32_t width, uint32_t height,
                                             bool have_alpha);

  void set_new_play_mode(uint32_t mode);
  uint32_t get_play_mode() const;
  void set_coeff_play(int32_t coeff);
  int32_t get_coeff_play() const;
  // Setting one end past the other unsets the other.
  void set_in_p(int32_t frame);
  void set_out_p(int32_t frame);
  void reset_in_p();
  void reset_out_p();
  int32_t get_in_point() const;
  int32_t get_out_point() const;

  // Decodes `frame` into the pause frame.
  bool load_pause_frame(uint32_t frame);
  // Has the pause reader decode `frame` into the pause frame and waits for it as long as a
  // quick read takes (kPauseWait; not at all while a read hangs): true when it is done. Otherwise false: `done` is then
  // called on the reader's thread with the frame once it is in the pause frame, unless
  // another frame was asked for meanwhile.
  bool load_pause_frame_or_later(uint32_t frame, std::function<void(uint32_t)> done);
  static constexpr double kPauseWait = 0.04;
  // For a frame the pause reader said was done: locks the pause frame unless the reader
  // is decoding another into it (then false, and that one says when it is done).
  bool try_lock_buf_pause() { return objLockBufPause.try_lock(); }
  void lock_buf_pause() { objLockBufPause.lock(); }
  void unlock_buf_pause() { objLockBufPause.unlock(); }
  // The pause frame; read it between lock_buf_pause and unlock_buf_pause.
  VideoFrame* get_frame_pause() { return frame_pause; }

  // Slot of the oldest ready frame, locked and stored in *frame until consumed; -1 (and
  // *frame untouched) when no frame is ready.
  int64_t acquire_first_cache_frame(VideoFrame** frame);
  // Unlocks the slot and gives it back to the worker.
  void consume_first_cache_frame_at_index(int64_t slot);
  // The clock's tick `due` has come: ready frames due before it are given back unshown,
  // all but the newest ready one, and the worker decodes no frame due at or before it.
  // Returns the number of frames released.
  uint32_t release_late_cache_frames(uint64_t due);
  // The tick of the oldest ready frame; 0 when none is ready.
  uint64_t get_first_cache_frame_tick() const;

  // A play from `frame`: keeps the preroll when it was decoded for this play (from `frame`,
  // at the current step, range and mode); otherwise empties the ring and decodes the minimum
  // buffering on the calling thread: the frames after `frame` in playback order, ticks 1, 2,
  // ... False when the range is invalid (logged).
  bool cache_min_buffer_frame_from_frame(uint32_t frame);
  // While paused (step 0): empties the ring and has the workers, once started, decode the
  // first `count` frames a play at `step` from `frame` shows. Ignored while playing.
  void preroll_from_frame(uint32_t frame, int32_t step, uint32_t count);
  void clear_current_cache();

  // Starts the workers; when they run already (a preroll), they go on with the ring as it is.
  void start_bg_thread_cache_frame();
  // Returns once the workers have finished the frames they were decoding, or after
  // kStopWait when one is still in a read: it ends on its own.
  void stop_bg_thread_cache_frame();
  static constexpr double kStopWait = 0.03;
  // Stops the workers as above and asks the pause reader to stop (its pending frame and
  // whom to tell of it forgotten), waiting for neither: at the program's end, or before the
  // cache is given up for another.
  void stop_readers();
  // True while a worker stopped before, or the pause reader, is still in a read: reshaping
  // the cache now would wait for that read (a storage that hangs). Main thread.
  bool reader_in_read() const;
  bool is_bg_thread_running() const { return is_bg_process_running.load(); }
  // One step of a worker: decodes the next frame into the next free slot.
  void act_bg_thread_cache_next_frame();

  static constexpr uint32_t kWorkers = 2;

  // Decodes `frame` into slot `slot` under that slot's lock.
  bool load_frame(uint32_t frame, uint32_t slot);

  bool is_queue_empty() const;
  bool is_queue_full() const;
  int64_t get_indice_first_cache_frame() const;
  int64_t get_indice_last_cache_frame() const;
  void lock_fifo_frame(int64_t slot);
  void unlock_fifo_frame(int64_t slot);

 private:
  // Ring queries for a caller holding the global lock. Full: every slot ready; taken: every
  // slot ready or being decoded into, so no worker has one to take.
  bool queue_full_locked() const { return nb_items_cache >= fifo_play.nb_frames; }
  bool slots_taken_locked() const { return nb_items_cache + nb_pending >= fill_limit_locked(); }
  // Slots the workers may fill: the ring in play, the preroll's frames while paused.
  uint32_t fill_limit_locked() const;
  // The range and step the workers decode for: the preroll's while there is one.
  const AccessFrame& worker_access_locked() const { return preroll ? preroll->access : acces_frame; }
  int64_t first_locked() const { return nb_items_cache == 0 ? -1 : int64_t{index_first_f}; }
  int64_t last_locked() const;
  int64_t loop_indice(int64_t index) const;
  int64_t get_next_indice(int64_t index) const;
  void clear_locked();
  bool prefill(uint32_t frame);
  void worker_loop(const pelmo::Worker& self);
  void worker_step(const pelmo::Worker* self);
  // Ends the stopped workers that have ended, but for as many as a start takes, kept for it;
  // with `all`, waits for every one and ends them all.
  void reap_stopped_workers(bool all);
  void pause_reader_loop();

  std::atomic<bool> is_bg_process_running{false};
  uint32_t index_first_f = 0;
  uint32_t nb_items_cache = 0;
  // Slots after the ready ones taken by a worker, decoded or not; a decoded one is marked
  // in slot_decoded until every slot before it is ready too.
  uint32_t nb_pending = 0;
  std::unique_ptr<bool[]> slot_decoded;
  // The newest frame given to a worker and its tick, and the last tick the clock said was due.
  uint32_t last_frame_cache = 0;
  uint64_t last_tick_cache = 0;
  // Ticks the clock moved on during the recent decodes (smoothed): a worker aims at the
  // frame due when its decode will be done, so a slow decode is not shown late. Kept from
  // play to play of a movie.
  double decode_ticks = 0;
  uint64_t due_tick = 0;
  VideoFrame* frame_pause = nullptr;
  std::shared_ptr<FrameSource> file_play_obj;
  std::mutex objLockBufPause;
  std::unique_ptr<std::mutex[]> array_lock_fifo;
  // The tick of each slot's frame, same order as the slots; under the global lock.
  std::unique_ptr<uint64_t[]> fifo_tick;
  uint64_t min_buffering_play = 0;
  mutable std::mutex objLockGlobalBufPlay;
  // Woken when a slot is given back or the worker is asked to stop.
  std::condition_variable slot_free;
  // Changes whenever the ring is emptied or reshaped: a frame the worker was decoding
  // then belongs to no ring position and is dropped.
  uint64_t ring_generation = 0;
  ArrayVideoFrame fifo_play{nullptr, 0};
  AccessFrame acces_frame{0, 0, 0, -1, -1};
  // The play the ring's frames were decoded for while paused; reset when the ring is emptied.
  struct Preroll {
    uint32_t from;
    AccessFrame access;  // the range and mode then, with the play's step
    uint32_t count;
  };
  std::optional<Preroll> preroll;
  // The workers running, and those stopped that may still be in a read.
  std::vector<std::unique_ptr<pelmo::Worker>> bg_workers;
  std::vector<std::unique_ptr<pelmo::Worker>> stopped_workers;
  // Loops of the workers running that have not ended; under the global lock.
  std::shared_ptr<uint32_t> crew_left;
  // The pause reader: the frame asked for (none: nothing to do), the count of requests and
  // the last one whose frame is in the pause frame, and whom to tell when the caller no
  // longer waits; under the pause request lock.
  std::mutex pause_request_lock;
  std::condition_variable pause_requested, pause_finished;
  std::optional<uint32_t> pause_wanted;
  uint64_t pause_asked = 0, pause_decoded = 0;
  bool pause_caller_waits = false;
  std::atomic<bool> pause_reading{false};  // the pause reader is decoding a frame
  std::function<void(uint32_t)> pause_done;
  pelmo::Worker pause_reader;
};
