// Frames that stop coming during play: told once, only when the picture has held for about a
// second of ticks, and blamed on the disk only when it reads slower than the movie is played.
#include "app/transport/frame_stall.h"

#include <gtest/gtest.h>

#include <string>

namespace pelmo::app {
namespace {

TEST(FrameStall, TheDiskIsTheCauseOnlyWhenItReadsSlowerThanTheMovie) {
  const double movie = 500e6;  // 4K HAP Q at 59.94 fps
  struct Case {
    double disk;
    StallCause cause;
  } const cases[] = {
      {-1, StallCause::decoding},      // nothing measured: no reason to blame the disk
      {0, StallCause::disk},           // a read hung since the frames stopped
      {120e6, StallCause::disk},       // a spinning disk
      {499e6, StallCause::disk},
      {500e6, StallCause::decoding},
      {3e9, StallCause::decoding},     // the page cache
  };
  for (const Case& k : cases) EXPECT_EQ(stall_cause(k.disk, movie), k.cause) << k.disk;
  EXPECT_EQ(stall_cause(1e6, 0), StallCause::decoding) << "a movie whose rate is unknown";
}

TEST(FrameStall, OnlyTheDiskPausesAndKeepsItsMessage) {
  const StallMessage disk = stall_message(StallCause::disk);
  EXPECT_TRUE(disk.pauses);
  EXPECT_EQ(std::string(disk.title), "Playback error");
  EXPECT_EQ(std::string(disk.content), "Not enough disk bandwidth.\nTry to put your media on a faster storage");
  const StallMessage decoding = stall_message(StallCause::decoding);
  EXPECT_FALSE(decoding.pauses);
  EXPECT_NE(std::string(decoding.content).find("decode"), std::string::npos);
}

// At 59.94 fps a second is 60 ticks: ticks with no frame before it say nothing, the one that
// reaches it tells, once, however long the stall goes on; a frame shown starts over.
TEST(FrameStall, ToldOnceWhenThePictureHasHeldForASecond) {
  const double interval = 1001.0 / 60000.0;
  FrameStallWatch w;
  w.start();
  for (uint64_t t = 1; t <= 10; ++t) w.frame_shown(t);
  int told = 0;
  uint64_t told_at = 0;
  for (uint64_t t = 11; t <= 200; ++t)
    if (w.no_frame(t, interval)) ++told, told_at = t;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(told_at, 10u + 60u);
  // Frames again, then a short stall, then a long one: told once more, a second after the
  // last frame shown.
  w.frame_shown(201);
  for (uint64_t t = 202; t <= 240; ++t) EXPECT_FALSE(w.no_frame(t, interval)) << t;
  w.frame_shown(241);
  told = 0;
  for (uint64_t t = 242; t <= 400; ++t)
    if (w.no_frame(t, interval)) ++told, told_at = t;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(told_at, 241u + 60u);
  // A clock that fires once, a second late, tells at once; play started over forgets.
  w.start();
  EXPECT_FALSE(w.no_frame(59, interval));
  w.start();
  EXPECT_TRUE(w.no_frame(61, interval));
}

// A slow disk brings a frame every few ticks: the misses between them make a run, told once
// when it has gone on for a second; a second with no miss ends the run, and a few misses
// scattered over a second are no run.
TEST(FrameStall, MissesThatGoOnForASecondAreToldOnce) {
  const double interval = 1.0 / 25.0;
  FrameStallWatch w;
  w.start();
  int told = 0;
  uint64_t told_at = 0;
  // Two ticks of three missed, from tick 10 to 200.
  for (uint64_t t = 10; t <= 200; ++t)
    if (t % 3 != 0 && w.missed(t, interval)) ++told, told_at = t;
  EXPECT_EQ(told, 1);
  EXPECT_EQ(told_at, 10u + 25u);
  // More than a second without a miss: a new run, told again a second after it began.
  EXPECT_FALSE(w.missed(240, interval));
  for (uint64_t t = 241; t < 265; ++t) EXPECT_FALSE(w.missed(t, interval)) << t;
  EXPECT_TRUE(w.missed(265, interval));
  // Three misses spread over a second and a half, each within a second of the last: too few.
  w.start();
  EXPECT_FALSE(w.missed(300, interval));
  EXPECT_FALSE(w.missed(320, interval));
  EXPECT_FALSE(w.missed(340, interval));
  // Misses a second and more apart never join.
  w.start();
  for (uint64_t t = 400; t < 600; t += 26) EXPECT_FALSE(w.missed(t, interval)) << t;
}

}  // namespace
}  // namespace pelmo::app
