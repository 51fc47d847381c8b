/*
 * Builds line and newline in one buffer because stdio locks stderr per call.
 */
#include "platform/base/log.h"

#include <cstdio>
#include <string>

namespace pelmo {

void log_line(std::string_view line) {
  std::string out;
  out.reserve(line.size() + 1);
  out.append(line);
  out.push_back('\n');
  std::fwrite(out.data(), 1, out.size(), stderr);
}

}  // namespace pelmo
