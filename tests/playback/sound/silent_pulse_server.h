// A Unix socket named as the PulseAudio server (PULSE_SERVER) that takes connections and never
// answers, as a hung sound server does. The environment is restored by the destructor.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelmo::testing {

class SilentPulseServer {
 public:
  explicit SilentPulseServer(const std::string& socket_path);
  ~SilentPulseServer();
  SilentPulseServer(const SilentPulseServer&) = delete;
  SilentPulseServer& operator=(const SilentPulseServer&) = delete;

  bool listening() const { return fd_ >= 0; }
  // Takes the connections waiting (kept open, never answered); how many came so far.
  int connections();

 private:
  int fd_ = -1;
  std::vector<int> taken_;
  std::optional<std::string> old_server_;
};

}  // namespace pelmo::testing
