#include "processing/audio/audio_analyser_stage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace {

struct Count {
  std::atomic<int> runs{0};
  std::atomic<bool> slow{false};
};

void count_job(void* arg) {
  auto* c = static_cast<Count*>(arg);
  if (c->slow) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  ++c->runs;
}

void failing_job(void*) { throw std::runtime_error("Fail to add audio frame to analyser"); }

// Every job handed over runs once, in order, and wait() returns after the last.
TEST(AudioAnalyserStage, RunsEachJobOnceBeforeTheNext) {
  AudioAnalyserStage* stage = audio_analyser_stage_create();
  Count c;
  c.slow = true;
  for (int i = 0; i < 3; ++i) audio_analyser_stage_submit(*stage, count_job, &c);
  audio_analyser_stage_wait(*stage);
  EXPECT_EQ(c.runs, 3);
  audio_analyser_stage_free(stage);
}

// A job's error comes back once, at the next wait or hand-over; the stage goes on.
TEST(AudioAnalyserStage, ErrorComesBackOnce) {
  AudioAnalyserStage* stage = audio_analyser_stage_create();
  audio_analyser_stage_submit(*stage, failing_job, nullptr);
  try {
    audio_analyser_stage_wait(*stage);
    ADD_FAILURE();
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Fail to add audio frame to analyser");
  }
  EXPECT_NO_THROW(audio_analyser_stage_wait(*stage));
  audio_analyser_stage_submit(*stage, failing_job, nullptr);
  Count c;
  EXPECT_THROW(audio_analyser_stage_submit(*stage, count_job, &c), std::runtime_error);
  EXPECT_EQ(c.runs, 0);
  audio_analyser_stage_free(stage);
}

// Freeing lets the job handed over end (the analyser frees what it reads afterwards) and
// drops its error; freeing an idle stage and null returns at once.
TEST(AudioAnalyserStage, FreeLetsTheJobEnd) {
  Count c;
  c.slow = true;
  AudioAnalyserStage* stage = audio_analyser_stage_create();
  audio_analyser_stage_submit(*stage, count_job, &c);
  audio_analyser_stage_free(stage);
  EXPECT_EQ(c.runs, 1);
  stage = audio_analyser_stage_create();
  audio_analyser_stage_submit(*stage, failing_job, nullptr);
  audio_analyser_stage_free(stage);
  audio_analyser_stage_free(audio_analyser_stage_create());
  audio_analyser_stage_free(nullptr);
}

}  // namespace
