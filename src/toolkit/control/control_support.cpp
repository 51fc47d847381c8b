/*
 * Supplies the controls with printf-style texts, console lines and screen reader names.
 */
#include "toolkit/control/control_support.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

#include "platform/base/log.h"

namespace pelmo::toolkit {

std::string format_text(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list copy;
  va_copy(copy, args);
  // Measuring uses up the list it reads, so it runs on the copy and `args` stays fresh for the
  // second pass.
  const int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string out;
  if (n > 0) {
    // One extra character holds the terminating zero that vsnprintf writes; `assign` then leaves
    // it out.
    std::vector<char> buffer(std::size_t(n) + 1);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    out.assign(buffer.data(), std::size_t(n));
  }
  va_end(args);
  return out;
}

void log_refusal(std::string_view class_name, std::string_view detail) {
  std::string line = "ERREUR : ";
  line += class_name;
  line += " : ";
  line += detail;
  log_line(line);
}

void log_console(std::string_view line) { log_line(line); }

}  // namespace pelmo::toolkit

namespace pelmo::toolkit {

std::string name_from_tooltip(std::string_view tooltip) {
  const std::size_t cut = tooltip.find(" / ");
  // Without " / " `cut` is npos, and the whole tooltip is kept.
  std::string_view name = tooltip.substr(0, cut);
  while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
  return std::string(name);
}

}  // namespace pelmo::toolkit
