// A thread of its own that runs one job at a time beside its caller: the analyser hands over
// the measurement of a block and returns, so the caller reads the next block while the
// measurement runs. A job handed over waits for the one before to end; wait() returns once
// the job has ended and throws again what it threw.
#pragma once

#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

struct AudioAnalyserStage {
  std::mutex lock;
  std::condition_variable changed;
  void (*job)(void* arg);  // the job handed over and not yet ended, or null
  void* arg;
  bool stop;
  std::exception_ptr error;  // what the last job threw, until wait() throws it
  std::thread thread;        // last: starts once the rest is in place
};

// A new stage with its thread running (std::system_error when no thread can be started).
AudioAnalyserStage* audio_analyser_stage_create();
// Waits for the job before, throwing its error, then hands over job(arg).
void audio_analyser_stage_submit(AudioAnalyserStage& stage, void (*job)(void*), void* arg);
// Waits for the job handed over to end; throws what it threw (once).
void audio_analyser_stage_wait(AudioAnalyserStage& stage);
// Lets the job handed over end, stops the thread and frees the stage; a job's error is
// dropped. Nothing for null.
void audio_analyser_stage_free(AudioAnalyserStage* stage);
