/*
 * Turns seconds, fractions and frame counts into the percentage and ready-made texts of a
 * snapshot, and carries these to XML attributes and back. Times pass through progress_time_text()
 * and rates through rate_text(), so every report uses the same wording. The numeric times are not
 * written to the XML, so reading a snapshot back restores their texts only.
 */
#include "tasks/framework/progress_task_info.h"

#include <cmath>
#include <cstdio>
#include <optional>

#include "platform/base/number_text.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

namespace pelmo::tasks {
namespace {

std::string rate_text(double frames_per_second) {
  char text[64];
  // Narrowing to float limits the rate to about seven significant digits: 16777217 prints as
  // 16777216.00.
  std::snprintf(text, sizeof text, "%.2f f/s", static_cast<double>(static_cast<float>(frames_per_second)));
  return text;
}

std::optional<std::uint32_t> read_u32(const XmlAttributes& attributes, const char* key) {
  const std::string* text = attributes.find(key);
  if (!text) return std::nullopt;
  std::optional<std::uint64_t> value = parse_unsigned_integer_part(*text);
  // Checked while still 64 bits wide: 4294967296 is refused here, where the cast below would turn
  // it into 0.
  if (!value || *value > 0xFFFFFFFFu) return std::nullopt;
  return static_cast<std::uint32_t>(*value);
}

}  // namespace

std::string progress_time_text(double seconds) {
  if (std::isnan(seconds) || seconds < 0) return "NA";
  // As a float, the limit 4294967295 rounds up to 2^32, the first value the 32-bit cast could not
  // hold, so infinity is caught by it too.
  const float as_float = static_cast<float>(seconds);
  // Truncation to 32 bits, saturated: a huge time still gives a text.
  const std::uint32_t n = as_float >= 4294967295.0f ? 0xFFFFFFFFu : static_cast<std::uint32_t>(as_float);
  // 3725 gives h = 1, m = 2, s = 5. Zero seconds are left out once there are minutes or hours, but
  // zero minutes stay after hours: 7200 gives "2h 0min".
  const unsigned long h = n / 3600, m = (n % 3600) / 60, s = n % 60;
  char text[64];
  if (n >= 3600) {
    if (s != 0) std::snprintf(text, sizeof text, "%luh %lumin %lus", h, m, s);
    else std::snprintf(text, sizeof text, "%luh %lumin", h, m);
  } else if (n % 3600 >= 60) {
    if (s != 0) std::snprintf(text, sizeof text, "%lumin %lus", m, s);
    else std::snprintf(text, sizeof text, "%lumin", m);
  } else {
    std::snprintf(text, sizeof text, "%lus", s);
  }
  return text;
}

void ProgressTaskInfo::set_percent(float p) {
  // Rounding can reach 100 before the work ends: 0.996 becomes 99.6 and then 100. A NaN fails both
  // comparisons, hence its own test before lround().
  if (p >= 1) percent_ = 100;
  else if (p <= 0 || std::isnan(p)) percent_ = 0;
  else percent_ = static_cast<std::uint32_t>(std::lround(p * 100.0f));
}

void ProgressTaskInfo::set_elapsed_time_from_sec(double s) {
  // A NaN fails this test as well, so it ends as "-" and the "NA" text never appears through this
  // setter.
  if (s > 0) {
    elapsed_time_ = s;
    str_elapsed_time_ = progress_time_text(s);
  } else {
    elapsed_time_ = 0;
    str_elapsed_time_ = "-";
  }
}

void ProgressTaskInfo::set_remain_time_from_sec(double s) {
  if (s > 0) {
    remain_time_ = s;
    str_remain_time_ = progress_time_text(s);
  } else {
    remain_time_ = 0;
    str_remain_time_ = "-";
  }
}

void ProgressTaskInfo::set_time_str_from_elapsed(double a, float p, float b) {
  double remain = 0;
  if (a > 0 && p > 0) {
    // With a = 30, p = 0.25 and b = 60, left is 0.75 and the remaining time 0.75 x 30 / 0.25 = 90
    // s, while the elapsed time is 90 s. Progress above 1 counts as finished, so the estimate
    // cannot turn negative.
    const double left = p >= 1 ? 0.0 : 1.0 - p;
    remain = left * a / p;
  }
  set_elapsed_time_from_sec(b + a);
  set_remain_time_from_sec(remain);
}

void ProgressTaskInfo::set_fps_render_from_duration(std::uint64_t d, float p, double a) {
  if (d != 0 && p > 0 && a > 0) {
    // 1000 frames at p = 0.5 after 20 s are 500 frames done, shown as "25.00 f/s".
    const float frames = static_cast<float>(d) * p;
    str_fps_render_ = rate_text(frames / a);
  } else {
    str_fps_render_.clear();
  }
}

void ProgressTaskInfo::set_end_values_from_total_dur(std::uint64_t d, std::uint64_t r, double t) {
  step_ = 0;
  // Equality is tested first so that 0 of 0 frames reads 100; the division would give NaN, which
  // set_percent() turns into 0.
  if (r == d) percent_ = 100;
  else set_percent(static_cast<float>(r) / static_cast<float>(d));
  set_elapsed_time_from_sec(t);
  str_remain_time_ = "-";
  str_fps_render_ = t > 0 ? rate_text(static_cast<double>(r) / t) : "-";
}

bool ProgressTaskInfo::is_equal_to_progress_info(const ProgressTaskInfo& other) const {
  // Comparing texts makes 5.2 s and 5.9 s equal, since both read "5s".
  return percent_ == other.percent_ && step_ == other.step_ && str_elapsed_time_ == other.str_elapsed_time_ &&
         str_remain_time_ == other.str_remain_time_ && str_fps_render_ == other.str_fps_render_;
}

std::string ProgressTaskInfo::description() const {
  return "ProgressTaskInfo : Percent : " + std::to_string(percent_) + " ; Elapsed Time : " + str_elapsed_time_ +
         ", Remain Time : " + str_remain_time_ + " ; Fps render : " + str_fps_render_ +
         " ; Step : " + std::to_string(step_);
}

void ProgressTaskInfo::write(PrefsXmlWriter& writer) const {
  writer.start_element("progress_task_info");
  writer.write_attribute("percent", format_unsigned(percent_));
  writer.write_attribute("elapsed_time", str_elapsed_time_);
  writer.write_attribute("remain_time", str_remain_time_);
  writer.write_attribute("fps_render", str_fps_render_);
  writer.write_attribute("step", format_unsigned(step_));
  writer.end_element();
}

void ProgressTaskInfo::set_from_xml_dict(const XmlAttributes& attributes) {
  // An absent attribute leaves its field as it was, so reading into a used object can mix old and
  // new values.
  if (auto v = read_u32(attributes, "percent")) percent_ = *v;
  if (auto v = read_u32(attributes, "step")) step_ = *v;
  if (const std::string* t = attributes.find("elapsed_time")) str_elapsed_time_ = *t;
  if (const std::string* t = attributes.find("remain_time")) str_remain_time_ = *t;
  if (const std::string* t = attributes.find("fps_render")) str_fps_render_ = *t;
}

}  // namespace pelmo::tasks
