// One progress snapshot of a task as the interface shows it: a whole percentage, the step
// and three ready-made texts (elapsed time, estimated remaining time, processing rate).
// Built on any thread and handed over whole; nobody changes it after the hand-over.
#pragma once

#include <cstdint>
#include <string>

class PrefsXmlWriter;
class XmlAttributes;

namespace pelmo::tasks {

// "1h 2min 5s", "2h 0min", "1min", "59s"; "NA" below 0 or for a value that is not a number.
std::string progress_time_text(double seconds);

class ProgressTaskInfo {
 public:
  ProgressTaskInfo() = default;

  // 100 at 1 and above, 0 at 0 and below, else P x 100 rounded (halves away from zero).
  void set_percent(float p);
  // Above 0: the time and its text; otherwise 0 and "-".
  void set_elapsed_time_from_sec(double s);
  void set_remain_time_from_sec(double s);
  // A: seconds of the current step, P: its progress, B: seconds of the steps before it.
  // Elapsed B + A; remaining (1 - P) x A / P (0, shown "-", when A or P is not above 0).
  void set_time_str_from_elapsed(double a, float p, float b);
  // "%.2f f/s" with (D x P) / A when D, P and A are all above 0; otherwise empty.
  void set_fps_render_from_duration(std::uint64_t d, float p, double a);
  // The whole-task report: D frames planned, R processed, T seconds.
  void set_end_values_from_total_dur(std::uint64_t d, std::uint64_t r, double t);

  // Equal percent, step and texts (the two times are not compared).
  bool is_equal_to_progress_info(const ProgressTaskInfo& other) const;
  bool is_empty() const { return is_equal_to_progress_info(ProgressTaskInfo()); }
  std::string description() const;

  // One element "progress_task_info" with the attributes percent, elapsed_time,
  // remain_time, fps_render and step.
  void write(PrefsXmlWriter& writer) const;
  // Reads the same attributes; percent and step only when they are numbers from 0 to
  // 2^32 - 1 (otherwise they keep their values).
  void set_from_xml_dict(const XmlAttributes& attributes);

  std::uint32_t percent() const { return percent_; }
  std::uint32_t step() const { return step_; }
  const std::string& str_elapsed_time() const { return str_elapsed_time_; }
  const std::string& str_remain_time() const { return str_remain_time_; }
  const std::string& str_fps_render() const { return str_fps_render_; }
  double elapsed_time() const { return elapsed_time_; }
  double remain_time() const { return remain_time_; }

  void set_step(std::uint32_t step) { step_ = step; }
  void set_str_elapsed_time(std::string text) { str_elapsed_time_ = std::move(text); }
  void set_str_remain_time(std::string text) { str_remain_time_ = std::move(text); }
  void set_str_fps_render(std::string text) { str_fps_render_ = std::move(text); }

 private:
  std::uint32_t percent_ = 0;
  std::uint32_t step_ = 0;
  std::string str_elapsed_time_;
  std::string str_remain_time_;
  std::string str_fps_render_;
  double elapsed_time_ = 0;
  double remain_time_ = 0;
};

}  // namespace pelmo::tasks
