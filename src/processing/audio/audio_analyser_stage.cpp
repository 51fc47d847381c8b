/*
 * Runs jobs one at a time on a dedicated thread. `lock` guards the job slot, the stop flag and the
 * stored error, and one condition variable signals both new work and finished work. A non-null
 * `job` means busy.
 */
#include "processing/audio/audio_analyser_stage.h"

#include <memory>
#include <utility>

namespace {

void run(AudioAnalyserStage* stage) {
  std::unique_lock<std::mutex> guard(stage->lock);
  for (;;) {
    stage->changed.wait(guard, [stage] { return stage->stop || stage->job; });
    if (!stage->job) return;  // stopped with nothing left to do
    void (*job)(void*) = stage->job;
    void* arg = stage->arg;
    guard.unlock();
    std::exception_ptr error;
    try {
      job(arg);
    } catch (...) {
      error = std::current_exception();
    }
    guard.lock();
    // The error is stored before the slot is cleared, under one lock, so a waiter that sees the
    // stage idle also sees the error.
    stage->error = error;
    stage->job = nullptr;
    stage->changed.notify_all();
  }
}

void wait_idle(AudioAnalyserStage& stage, std::unique_lock<std::mutex>& guard) {
  stage.changed.wait(guard, [&stage] { return stage.job == nullptr; });
}

}  // namespace

AudioAnalyserStage* audio_analyser_stage_create() {
  // make_unique zeroes `job` and `stop`, which the thread reads as soon as it starts.
  auto stage = std::make_unique<AudioAnalyserStage>();
  stage->thread = std::thread(run, stage.get());
  return stage.release();
}

void audio_analyser_stage_submit(AudioAnalyserStage& stage, void (*job)(void*), void* arg) {
  audio_analyser_stage_wait(stage);
  // The wait released the lock, so submits must come from one thread at a time.
  std::lock_guard<std::mutex> guard(stage.lock);
  stage.job = job;
  stage.arg = arg;
  stage.changed.notify_all();
}

void audio_analyser_stage_wait(AudioAnalyserStage& stage) {
  std::unique_lock<std::mutex> guard(stage.lock);
  wait_idle(stage, guard);
  if (std::exception_ptr error = std::exchange(stage.error, nullptr)) std::rethrow_exception(error);
}

void audio_analyser_stage_free(AudioAnalyserStage* stage) {
  if (!stage) return;
  {
    std::lock_guard<std::mutex> guard(stage->lock);
    stage->stop = true;
    stage->changed.notify_all();
  }
  if (stage->thread.joinable()) stage->thread.join();
  delete stage;
}
