#include "playback/sound/audio_src_buffer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <condition_variable>
#include <thread>
#include <utility>

#include "platform/base/log.h"
#include "processing/audio/audio_monitor.h"
#include "media/console/engine_console.h"
#include "playback/sound/sound_thread_priority.h"

namespace {

// The reader fills the ring the mixer takes the sound from: it runs at the sound threads'
// priority, or on a busy machine it can wait a second for its turn once woken, and a play
// started meanwhile is silent. Asked once by each thread (a worker keeps its thread).
void raise_reader_thread() {
  thread_local const SoundThreadPriority raised =
      sound_thread_raise_priority(sound_thread_id(), kSourceReaderRtPriority, kSoundThreadNice);
  (void)raised;
}

}  // namespace

std::unique_ptr<AudioSrcBuffer> AudioSrcBuffer::init_with_soundio(SoundIo* soundio) {
  if (!soundio) {
    pelmo::log_line("ERREUR invalid soundio");
    return nullptr;
  }
  std::unique_ptr<AudioSrcBuffer> b(new AudioSrcBuffer);
  b->soundio_ = soundio;
  audio_track_data_init(b->tracks_inter_48Khz_1s_);
  audio_mapping_params_init(b->mapping_process_);
  audio_planar_ring_buffer_init(&b->ring_);
  return b;
}

AudioSrcBuffer::~AudioSrcBuffer() {
  stop_bg_audio_cache_thread();
  reset();
}

void AudioSrcBuffer::settle() {
  for (auto& w : *left_) w->join();
  left_->clear();
}

bool AudioSrcBuffer::reader_in_read() const {
  return std::any_of(left_->begin(), left_->end(), [](const std::unique_ptr<pelmo::Worker>& w) { return w->running(); });
}

bool AudioSrcBuffer::reader_hangs() const {
  const int64_t since = reading_since_ns_.load();
  return reader_in_read() && since != 0 && steady_ns() - since > static_cast<int64_t>(kHangingRead * 1e9);
}

void AudioSrcBuffer::reset() {
  settle();
  if (ring_reader_stop_) ring_reader_stop_();
  tracks_.clear();
  audio_mapping_params_free(mapping_process_);
  audio_track_data_free(tracks_inter_48Khz_1s_);
  for (AudioTrackData& d : src_data_) audio_track_data_free(d);
  src_data_.clear();
  dst_planar_assignment_.clear();
  for (AudioProcessToPlanarParams& p : to_planar_) audio_conv_to_planar_free(p);
  to_planar_.clear();
  audio_planar_ring_buffer_destroy(&ring_);
  dst_ring_buffer_write_p_.clear();
  simple_mapping_src_to_target_.clear();
  nb_channels_src_ = 0;
}

void AudioSrcBuffer::rebuild_audio_buffer_from_audio_tracks(const AllAudioSrcTracks& all) {
  stop_bg_audio_cache_thread();
  have_audio_buffering_ = false;
  dst_layout_ = all.get_out_layout();
  dst_nb_planes_ = audio_layout_nb_channels(dst_layout_);
  reset();
  if (dst_nb_planes_ == 0) {
    engine_printf("ERR : Unknown audio channel layout : %u\n", dst_layout_);
    return;
  }
  for (const auto& t : all.array_tracks())
    if (t && t->need_be_play_for_layout(dst_layout_)) {
      tracks_.push_back(t);
      nb_channels_src_ += t->channels();
    }
  if (tracks_.empty()) return;

  try {
    // Masks of every source channel, kept to the layout's channels.
    std::vector<uint64_t> masks = all.get_mapping_mask_channels_for_src_buffering();
    if (masks.size() != nb_channels_src_) throw std::runtime_error("Invalid audio mapping mask count");
    const uint64_t layout_bits = dst_nb_planes_ >= 64 ? ~uint64_t{0} : (uint64_t{1} << dst_nb_planes_) - 1;
    for (uint64_t& m : masks) m &= layout_bits;

    // Simple when every plane has at most one source channel and every channel one plane.
    simple_mapping_src_to_target_.assign(nb_channels_src_, -1);
    have_simple_mapping_ = true;
    std::vector<bool> plane_used(dst_nb_planes_, false);
    for (uint32_t p = 0; p < dst_nb_planes_; ++p)
      for (uint64_t c = 0; c < nb_channels_src_; ++c) {
        if (!((masks[c] >> p) & 1)) continue;
        if (simple_mapping_src_to_target_[c] < 0 && !plane_used[p]) {
          simple_mapping_src_to_target_[c] = static_cast<int32_t>(p);
          plane_used[p] = true;
        } else {
          have_simple_mapping_ = false;
        }
      }
    // Each plane of a simple mapping is one converted channel, which the converter keeps
    // within -1 .. 1; sums may leave that range.
    is_dst_clamp_ = have_simple_mapping_;
    if (!have_simple_mapping_)
      audio_mapping_params_setup(mapping_process_, static_cast<uint32_t>(nb_channels_src_), dst_nb_planes_,
                                 masks.data());

    src_data_.resize(tracks_.size());
    for (AudioTrackData& d : src_data_) audio_track_data_init(d);
    dst_planar_assignment_.assign(nb_channels_src_, nullptr);
    to_planar_.resize(tracks_.size());
    for (AudioProcessToPlanarParams& p : to_planar_) audio_conv_to_planar_init(p);
    audio_track_data_set_descriptor(tracks_inter_48Khz_1s_, AUDIO_PCM_F32_LE, static_cast<uint32_t>(nb_channels_src_),
                                    kAudioSrcBufferRate, 1);
    audio_track_data_alloc(tracks_inter_48Khz_1s_, kAudioSrcBufferRate);
    dst_ring_buffer_write_p_.assign(dst_nb_planes_, nullptr);
    audio_planar_ring_buffer_create(soundio_, &ring_, dst_nb_planes_, kAudioSrcBufferRate,
                                    kAudioSrcBufferRate * kAudioSrcBufferSeconds, 4);

    uint64_t o = 0;
    for (size_t i = 0; i < tracks_.size(); ++i) {
      AudioTrackDescriptor desc{};
      tracks_[i]->get_audio_track_descriptor(&desc);
      AudioTrackData& d = src_data_[i];
      audio_track_data_set_descriptor(d, desc.descriptor, desc.channels, desc.frequence, desc.is_planar);
      audio_track_data_alloc(d, d.frequence);
      d.samples_count = d.frequence;
      uint64_t skip = 0;
      for (uint32_t c = 0; c < d.channels && c < 64; ++c)
        if (masks[o + c] == 0) skip |= uint64_t{1} << c;
      audio_conv_to_planar_setup_from_track(to_planar_[i], d, skip, kAudioSrcBufferRate, 1, 1);
      o += d.channels;
    }
    realloc_src_packed_for_coeff_read(1);
    coeff_read_ = 1;
  } catch (...) {
    reset();
    throw;
  }
  have_audio_buffering_ = true;
}

void AudioSrcBuffer::realloc_src_packed_for_coeff_read(int32_t coeff) {
  settle();
  if (src_data_.empty()) {
    pelmo::log_line("Error : source data arr not allocated");
    return;
  }
  for (size_t i = 0; i < src_data_.size(); ++i) {
    AudioTrackData& d = src_data_[i];
    const uint64_t n = uint64_t(coeff) * d.frequence;
    // Room for a run's lead too: below 640 Hz it is longer than a step.
    const uint64_t lead = audio_conv_to_planar_lead(to_planar_[i]) * uint64_t(coeff);
    audio_track_data_realloc(d, std::max(n, lead));
    d.samples_count = static_cast<uint32_t>(n);
  }
}

bool AudioSrcBuffer::update_audio_buffering_for_coeff_read(int32_t coeff) {
  if (tracks_.empty() || coeff < -2 || coeff > 2) return false;
  if (coeff == 0) coeff = 1;
  stop_bg_audio_cache_thread();
  const int32_t c = std::abs(coeff);
  // The same reading as before: nothing changes, and a worker left in a read is not waited for.
  if (c == coeff_read_ && is_reverse_read_ == (coeff < 0)) return true;
  settle();
  is_reverse_read_ = coeff < 0;
  realloc_src_packed_for_coeff_read(c);
  for (AudioProcessToPlanarParams& p : to_planar_) audio_conv_to_planar_set_coeff_read(p, c);
  coeff_read_ = c;
  return true;
}

bool AudioSrcBuffer::act_cache_audio_for(const pelmo::Worker* worker) {
  uint32_t w = 0;
  audio_planar_ring_buffer_write_ptrs(&ring_, &w, reinterpret_cast<void**>(dst_ring_buffer_write_p_.data()));
  if (w < kAudioSrcBufferRate || tracks_.empty()) return false;

  uint64_t o = 0;
  reading_since_ns_.store(steady_ns());
  for (size_t i = 0; i < tracks_.size(); ++i) {
    const AudioTrackData& d = src_data_[i];
    try {
      read_next(i, d.samples_count);
    } catch (...) {
      reading_since_ns_.store(0);
      throw;
    }
    for (uint32_t j = 0; j < d.channels; ++j) {
      const int32_t plane = have_simple_mapping_ ? simple_mapping_src_to_target_[o + j] : -1;
      dst_planar_assignment_[o + j] =
          plane >= 0 ? dst_ring_buffer_write_p_[plane] : reinterpret_cast<float*>(tracks_inter_48Khz_1s_.planes[o + j]);
    }
    o += d.channels;
  }
  reading_since_ns_.store(0);
  // A step whose reads took so long that its worker was stopped meanwhile brings nothing:
  // its ring may have been cleared for another start.
  std::lock_guard write(write_lock_);
  if (worker && worker->stop_requested()) return false;
  o = 0;
  for (size_t i = 0; i < tracks_.size(); ++i) {
    audio_conv_to_planar_process(&to_planar_[i], dst_planar_assignment_.data() + o, &src_data_[i], 1);
    o += src_data_[i].channels;
  }
  if (!have_simple_mapping_)
    audio_mapping_process(mapping_process_, dst_ring_buffer_write_p_.data(),
                          reinterpret_cast<const float* const*>(tracks_inter_48Khz_1s_.planes), kAudioSrcBufferRate);
  audio_planar_ring_buffer_advance_write(&ring_, kAudioSrcBufferRate);
  return true;
}

void AudioSrcBuffer::read_next(size_t i, uint32_t frames) {
  AudioSrcTrack& t = *tracks_[i];
  uint8_t* dst = src_data_[i].buffer;
  if (is_reverse_read_)
    t.read_reverse_samples_to(&dst, t.next_sample_to_read(), frames, is_loop_read_);
  else
    t.read_samples_to(&dst, t.next_sample_to_read(), frames, is_loop_read_);
}

void AudioSrcBuffer::start_run(size_t i) {
  // A new run: no sound of the last one. A resampled track is read ahead by the converter's
  // lead, so each block's sound comes out at its own time.
  AudioProcessToPlanarParams& p = to_planar_[i];
  const uint64_t lead = audio_conv_to_planar_lead(p) * uint64_t(coeff_read_);
  if (lead > 0) read_next(i, static_cast<uint32_t>(lead));
  audio_conv_to_planar_start_run(p, src_data_[i].planes);
}

bool AudioSrcBuffer::first_step(double time, const pelmo::Worker* worker) {
  try {
    for (size_t i = 0; i < tracks_.size(); ++i) {
      tracks_[i]->set_next_sample_to_read_from_time(time);
      start_run(i);
    }
    act_cache_audio_for(worker);
  } catch (const std::exception& e) {
    pelmo::log_line(std::string("ERROR : Audio buffering : ") + e.what());
    return false;
  }
  return true;
}

bool AudioSrcBuffer::start_cache_from_time(double time, bool is_seek) {
  stop_bg_audio_cache_thread();
  first_.reset();
  if (!have_audio_buffering_) return false;
  // Never clear the ring under its reader.
  if (ring_reader_stop_) ring_reader_stop_();
  {
    std::lock_guard write(write_lock_);
    audio_planar_ring_buffer_clear(&ring_);
  }
  // One second is read by the worker, which first waits for any worker left in a read;
  // for play, it then fills the rest of the ring. The start waits for that second unless
  // the worker has not begun within a quick read's time (kStartWait), or its reads from the
  // storage last longer: a storage that hangs, or a machine too busy to give the worker its
  // turn, never holds the caller, and a busy processor still starts with its sound.
  auto first = std::make_shared<FirstStep>();
  first_ = first;
  auto left = std::exchange(left_, std::make_shared<std::vector<std::unique_ptr<pelmo::Worker>>>());
  // A worker still in a read: the new one reads after it, however long that takes.
  const bool after_hanging_read = !left->empty();
  if (!worker_) worker_ = std::make_unique<pelmo::Worker>();
  const int64_t handed_ns = steady_ns();
  worker_->start([this, first, left, time, is_seek](const pelmo::Worker& w) {
    raise_reader_thread();
    {
      std::lock_guard lock(first->lock);
      first->began = true;
    }
    for (auto& l : *left) l->join();
    const bool ok = first_step(time, &w);
    bool caller_left;
    {
      std::lock_guard lock(first->lock);
      first->done = true;
      first->ok = ok;
      caller_left = first->caller_left;
    }
    first->read.notify_all();
    if (caller_left && !w.stop_requested() && first_step_end_) first_step_end_();
    if (ok && !is_seek) cache_loop(w);
  });
  std::unique_lock lock(first->lock);
  const int64_t wait_ns = static_cast<int64_t>(kStartWait * 1e9);
  while (!first->done) {
    bool leave = after_hanging_read;
    if (!leave) {
      first->read.wait_for(lock, std::chrono::milliseconds(5));
      if (first->done) break;
      const int64_t now = steady_ns();
      const int64_t since = reading_since_ns_.load();
      leave = !first->began ? now - handed_ns > wait_ns : since != 0 && now - since > wait_ns;
    }
    if (leave) {
      first->caller_left = true;
      return true;
    }
  }
  const bool ok = first->ok;
  lock.unlock();
  // A seek's step is done: its worker ends now.
  if (is_seek || !ok) worker_->join();
  return ok;
}

bool AudioSrcBuffer::first_step_pending() const {
  if (!first_) return false;
  std::lock_guard lock(first_->lock);
  return !first_->done;
}

bool AudioSrcBuffer::first_step_read() const {
  if (!first_) return false;
  std::lock_guard lock(first_->lock);
  return first_->done && first_->ok;
}

bool AudioSrcBuffer::first_step_began() const {
  if (!first_) return false;
  std::lock_guard lock(first_->lock);
  return first_->began;
}

void AudioSrcBuffer::cache_loop(const pelmo::Worker& w) {
  // One second per step from a 5-second ring: a short nap when it has no room.
  while (!w.stop_requested()) {
    bool did = false;
    try {
      did = act_cache_audio_for(&w);
    } catch (const std::exception& e) {
      pelmo::log_line(std::string("ERROR : Audio buffering : ") + e.what());
      return;
    }
    if (!did) w.nap(std::chrono::milliseconds(20));
  }
}

void AudioSrcBuffer::start_bg_audio_cache_thread() {
  stop_bg_audio_cache_thread();
  if (!have_audio_buffering_) return;
  settle();
  if (!worker_) worker_ = std::make_unique<pelmo::Worker>();
  worker_->start([this](const pelmo::Worker& w) {
    raise_reader_thread();
    cache_loop(w);
  });
}

void AudioSrcBuffer::stop_bg_audio_cache_thread() {
  if (!worker_) return;
  worker_->request_stop();
  // A step's reads and writes take a moment; one still reading after that is left to end
  // on its own, and writes nothing.
  const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(kStopWait);
  while (worker_->running() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // Its thread is kept for the next start, unless it is still in a read.
  if (worker_->running())
    left_->push_back(std::move(worker_));
  else
    worker_->join();
}
