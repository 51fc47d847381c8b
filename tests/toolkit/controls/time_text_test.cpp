#include <gtest/gtest.h>

#include "toolkit/controls/time_text.h"

namespace pelmo::toolkit {
namespace {

constexpr TimeRate k25{25, 1};
constexpr TimeRate kNtsc{30000, 1001};

TEST(TimeText, FieldsArePaddedToTwoDigitsAndLongerValuesStayWhole) {
  EXPECT_EQ(padded_field(0), "00");
  EXPECT_EQ(padded_field(7), "07");
  EXPECT_EQ(padded_field(123), "123");
  EXPECT_EQ(padded_field(5, 3), "005");
}

TEST(TimeText, HoursMinutesSecondsFramesFromFrameZero) {
  EXPECT_EQ(text_hh_mm_ss_ff(90061, 25.0f), "01:00:02:11");
  EXPECT_EQ(text_hh_mm_ss_ff(250, 25.0f), "00:00:10:00");
  // Hours are not limited to a day.
  EXPECT_EQ(text_hh_mm_ss_ff(25 * 3600 * 30, 25.0f), "30:00:00:00");
  // At 29.97 the minute holds 1798 frames.
  EXPECT_EQ(text_hh_mm_ss_ff(1798, 30000.0f / 1001.0f), "00:01:00:00");
  // No rate, or a rate without a whole frame per second: every field 0.
  EXPECT_EQ(text_hh_mm_ss_ff(100, 0.0f), "00:00:00:00");
  EXPECT_EQ(text_hh_mm_ss_ff(100, 0.3f), "00:00:00:00");
}

TEST(TimeText, MillisecondsText) {
  EXPECT_EQ(text_hh_mm_ss_ms(37, 25.0f), "00:00:01.480");
  EXPECT_EQ(text_hh_mm_ss_ms(25 * 3661, 25.0f), "01:01:01.000");
  EXPECT_EQ(text_hh_mm_ss_ms(1, 30000.0f / 1001.0f), "00:00:00.033");
  EXPECT_EQ(text_hh_mm_ss_ms(100, 0.0f), "00:00:00.000");
}

struct TimecodeCase {
  std::uint32_t frame;
  TimeRate rate;
  std::uint32_t start;
  bool drop;
  const char* text;
};

TEST(TimeText, Timecodes) {
  const TimecodeCase cases[] = {
      {1800, kNtsc, 0, true, "00;01;00;02"},
      {17982, kNtsc, 0, true, "00;10;00;00"},
      {1799, kNtsc, 0, true, "00;00;59;29"},
      {1800, kNtsc, 0, false, "00:01:00:00"},
      {30, k25, 90000, false, "01:00:01:05"},
      {3600, {60000, 1001}, 0, true, "00;01;00;04"},
      // A day later the timecode starts again.
      {25 * 86400 + 3, k25, 0, false, "00:00:00:03"},
      {10, {24000, 1001}, 0, false, "00:00:00:10"},
      {10, {1, 3}, 0, false, "00:00:00:00"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text_timecode(c.frame, c.rate, c.start, c.drop), c.text) << c.frame;
}

TEST(TimeText, DropFrameTimecodeAndEntryAgreeOverAnHour) {
  TimeEntryContext ctx{kNtsc, true, kTimeModeTimecode, 0};
  for (std::uint32_t n = 0; n < 108000; n += 997) {
    const auto entry = parse_time_entry(text_timecode(n, kNtsc, 0, true), ctx);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->frames, n);
  }
}

struct EntryCase {
  const char* text;
  TimeEntry::Kind kind;
  std::uint32_t frames;
};

TEST(TimeEntryText, ReadsTimesAndOffsets) {
  using K = TimeEntry::Kind;
  const EntryCase cases[] = {
      {"+10", K::Forward, 10},
      {"-1:00", K::Backward, 25},
      {"1:2:3:4:5", K::Absolute, (2 * 3600 + 3 * 60 + 4) * 25 + 5},
      {"0:90:00", K::Absolute, 2250},
      {"12", K::Absolute, 12},
      {"1::", K::Absolute, 25 * 60},
      {"1.2,3;4", K::Absolute, (3600 + 2 * 60 + 3) * 25 + 4},
      {" 2 : 05 ", K::Absolute, 55},
      {"10+", K::Forward, 10},
      {"4294967295", K::Absolute, 4294967295u},
      // Far beyond the last frame the count stays at the largest one, never wraps.
      {"4294967295:0:0:0", K::Absolute, 4294967295u},
  };
  for (const auto& c : cases) {
    const auto entry = parse_time_entry(c.text, {k25});
    ASSERT_TRUE(entry) << c.text;
    EXPECT_EQ(entry->kind, c.kind) << c.text;
    EXPECT_EQ(entry->frames, c.frames) << c.text;
  }
}

TEST(TimeEntryText, RefusesTextsThatAreNotTimes) {
  for (const char* text : {"12a", "-5x", "", "+", "4294967296", "1 2", "0x10"}) {
    std::string read;
    EXPECT_FALSE(parse_time_entry(text, {k25}, &read)) << text;
  }
  std::string read;
  parse_time_entry("-5x", {k25}, &read);
  EXPECT_EQ(read, "5x");
}

TEST(TimeEntryText, DropFrameEntry) {
  const auto entry = parse_time_entry("00;01;00;02", {kNtsc, true});
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frames, 1800u);
}

TEST(TimeEntryText, TimecodeModeTakesOffTheStartAndMillisecondsModeReadsMilliseconds) {
  // A shown timecode typed back gives the shown frame.
  TimeEntryContext tc{k25, false, kTimeModeTimecode, 90000};
  auto entry = parse_time_entry(text_timecode(30, k25, 90000, false), tc);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frames, 30u);
  // A timecode before the start belongs to the next day; offsets are not moved.
  tc.start_tc = 25 * 3600 * 23;
  entry = parse_time_entry("00:00:01:00", tc);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frames, 25u * 3600 + 25);
  entry = parse_time_entry("+10", tc);
  EXPECT_EQ(entry->frames, 10u);

  TimeEntryContext ms{k25, false, kTimeModeMillis, 0};
  entry = parse_time_entry("00:00:01.480", ms);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->frames, 37u);
  entry = parse_time_entry("1.5", ms);
  EXPECT_EQ(entry->frames, 38u);  // 1.5 s, rounded half away from zero
  // Without "." the text is read as in the other modes.
  entry = parse_time_entry("1:05", ms);
  EXPECT_EQ(entry->frames, 30u);
  EXPECT_FALSE(parse_time_entry("1.4a", ms));
}

}  // namespace
}  // namespace pelmo::toolkit
