/*
 * Pins down how progress figures become the texts and whole percent shown to the user, and how
 * they survive a trip through XML. Raw seconds, frame counts and fractions go in through setters,
 * and the tests read back the formatted strings. The later tests compare whole objects, where
 * equality looks at the texts rather than the raw seconds, and feed back saved attributes,
 * including malformed ones.
 */
#include "tasks/framework/progress_task_info.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

namespace pelmo::tasks {
namespace {

// The fraction is scaled by 100 and halves go up: 0.994 gives 99, 0.995 gives 99.5 and so 100,
// 0.005 gives 0.5 and so 1. NaN needs its own case, since it compares false against both clamp
// limits.
TEST(ProgressTaskInfo, PercentRoundsHalvesUpAndClamps) {
  const struct {
    float p;
    unsigned expected;
  } cases[] = {{0.994f, 99}, {0.995f, 100}, {1.2f, 100}, {1.0f, 100}, {-0.1f, 0}, {0.0f, 0},
               {0.005f, 1}, {0.5f, 50}, {std::numeric_limits<float>::quiet_NaN(), 0}};
  for (const auto& c : cases) {
    ProgressTaskInfo info;
    info.set_percent(c.p);
    EXPECT_EQ(info.percent(), c.expected) << c.p;
  }
}

// Fractions are cut, so 59.9 stays 59s. Zero seconds are dropped once a larger unit exists, but
// zero minutes stay after hours: 7200 is "2h 0min". Huge values stop at 4294967295 seconds, which
// is 1193046h 28min 15s.
TEST(ProgressTaskInfo, TimeTexts) {
  const struct {
    double s;
    const char* text;
  } cases[] = {{59.9, "59s"},          {60, "1min"},         {3725, "1h 2min 5s"}, {7200, "2h 0min"},
               {0.4, "0s"},            {3600, "1h 0min"},    {3661, "1h 1min 1s"}, {125, "2min 5s"},
               {-1, "NA"},             {std::nan(""), "NA"}, {1e12, "1193046h 28min 15s"}};
  for (const auto& c : cases) EXPECT_EQ(progress_time_text(c.s), c.text) << c.s;
}

// The dash depends on the value, not on its text: 0.4 still reads "0s" because it is above zero.
// Negative input gives a dash here, while progress_time_text answers "NA".
TEST(ProgressTaskInfo, ZeroOrNegativeTimesShowADash) {
  ProgressTaskInfo info;
  info.set_elapsed_time_from_sec(0);
  info.set_remain_time_from_sec(-3);
  EXPECT_EQ(info.str_elapsed_time(), "-");
  EXPECT_EQ(info.str_remain_time(), "-");
  info.set_elapsed_time_from_sec(0.4);
  EXPECT_EQ(info.str_elapsed_time(), "0s");
  EXPECT_DOUBLE_EQ(info.elapsed_time(), 0.4);
}

TEST(ProgressTaskInfo, ElapsedCountsEarlierStepsAndRemainingExtrapolatesTheStep) {
  ProgressTaskInfo info;
  info.set_time_str_from_elapsed(10, 0.25f, 5);  // 10 s for a quarter: 30 s to go
  EXPECT_EQ(info.str_elapsed_time(), "15s");
  EXPECT_EQ(info.str_remain_time(), "30s");
  // A finished step leaves 10 / 1.0 - 10 = 0 seconds, which shows as a dash.
  info.set_time_str_from_elapsed(10, 1.0f, 0);
  EXPECT_EQ(info.str_remain_time(), "-");
  info.set_time_str_from_elapsed(0, 0.5f, 0);
  EXPECT_EQ(info.str_elapsed_time(), "-");
  EXPECT_EQ(info.str_remain_time(), "-");
}

TEST(ProgressTaskInfo, RateText) {
  ProgressTaskInfo info;
  // 1000 * 0.5 = 500 frames over 10 s gives 50 per second. A zero total or zero time leaves the
  // text empty instead of dividing.
  info.set_fps_render_from_duration(1000, 0.5f, 10);
  EXPECT_EQ(info.str_fps_render(), "50.00 f/s");
  info.set_fps_render_from_duration(1000, 0.5f, 0);
  EXPECT_EQ(info.str_fps_render(), "");
  info.set_fps_render_from_duration(0, 0.5f, 10);
  EXPECT_EQ(info.str_fps_render(), "");
}

TEST(ProgressTaskInfo, EndValues) {
  ProgressTaskInfo all;
  all.set_step(3);
  all.set_end_values_from_total_dur(0, 0, 0);  // R = D gives 100 even for D = 0
  EXPECT_EQ(all.percent(), 100u);
  EXPECT_EQ(all.step(), 0u);
  EXPECT_EQ(all.str_fps_render(), "-");
  EXPECT_EQ(all.str_elapsed_time(), "-");
  EXPECT_EQ(all.str_remain_time(), "-");

  ProgressTaskInfo half;
  // 100 of 200 is 50 percent, and 100 over 4 s is 25 per second. Without a usable rate the end
  // values show "-", unlike the empty text of set_fps_render_from_duration.
  half.set_end_values_from_total_dur(200, 100, 4);
  EXPECT_EQ(half.percent(), 50u);
  EXPECT_EQ(half.str_fps_render(), "25.00 f/s");
  EXPECT_EQ(half.str_elapsed_time(), "4s");
  EXPECT_EQ(half.str_remain_time(), "-");
}

TEST(ProgressTaskInfo, EqualityIgnoresTheTwoTimesAndDescribes) {
  ProgressTaskInfo a, b;
  EXPECT_TRUE(a.is_empty());
  a.set_elapsed_time_from_sec(3.2);
  b.set_elapsed_time_from_sec(3.7);  // same text "3s"
  EXPECT_TRUE(a.is_equal_to_progress_info(b));
  EXPECT_FALSE(a.is_empty());
  b.set_percent(0.5f);
  EXPECT_FALSE(a.is_equal_to_progress_info(b));
  EXPECT_EQ(b.description(),
            "ProgressTaskInfo : Percent : 50 ; Elapsed Time : 3s, Remain Time :  ; Fps render :  ; Step : 0");
}

TEST(ProgressTaskInfo, XmlElementReadsBackAndRefusesBadNumbers) {
  ProgressTaskInfo info;
  info.set_percent(0.42f);
  info.set_step(7);
  info.set_elapsed_time_from_sec(65);
  info.set_remain_time_from_sec(5);
  info.set_str_fps_render("12.50 f/s");
  PrefsXmlWriter writer;
  writer.start_document();
  info.write(writer);
  EXPECT_NE(writer.text().find("<progress_task_info percent=\"42\" elapsed_time=\"1min 5s\" remain_time=\"5s\" "
                               "fps_render=\"12.50 f/s\" step=\"7\" />"),
            std::string::npos)
      << writer.text();

  // The element carries the time texts but not the raw seconds, so this comparison relies on
  // equality ignoring those.
  ProgressTaskInfo read;
  prefs_xml_read_text(writer.text(), [&](const std::string& name, const XmlAttributes& attributes) {
    if (name == "progress_task_info") read.set_from_xml_dict(attributes);
  });
  EXPECT_TRUE(read.is_equal_to_progress_info(info));

  // 4294967296 is one past the largest 32-bit value and would wrap to 0 if merely truncated. A
  // refused attribute must leave the earlier value in place.
  for (const char* bad : {"-3", "4294967296", "abc", ""}) {
    ProgressTaskInfo kept = info;
    kept.set_from_xml_dict(XmlAttributes{{"percent", bad}, {"step", bad}});
    EXPECT_EQ(kept.percent(), 42u) << bad;
    EXPECT_EQ(kept.step(), 7u) << bad;
  }
  ProgressTaskInfo top;
  top.set_from_xml_dict(XmlAttributes{{"step", "4294967295"}});
  EXPECT_EQ(top.step(), 4294967295u);
}

}  // namespace
}  // namespace pelmo::tasks
