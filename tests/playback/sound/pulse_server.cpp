#include "pulse_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "fixtures/child_process.h"
#include "fixtures/run_tool.h"

namespace pelmo::testing {
namespace {

constexpr const char* kSinkName = PulseNullSink::kSink;

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

std::string sink_module_args() {
  return std::string("module-null-sink sink_name=") + kSinkName + " format=float32le rate=48000 channels=2";
}

// The last lines of the server's log (errors only), where it says why it did not answer.
std::string log_tail(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > 5) lines.erase(lines.begin());
  }
  if (lines.empty()) return " nothing in " + path;
  std::string tail = " " + path + " ends:";
  for (const std::string& line : lines) tail += "\n  " + line;
  return tail;
}

}  // namespace

PulseNullSink::PulseNullSink(const std::string& runtime_dir, bool with_sink) : runtime_dir_(runtime_dir) {
  if (!tool_available("pulseaudio") || !tool_available("parec") || !tool_available("pactl")) {
    failure_ = "pulseaudio, parec or pactl is not installed (scripts/setup installs them)";
    return;
  }
  // The server, the recorder and the library under test all find the server here.
  setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (runtime_dir_ + "/pulse").c_str(), 1);
  unsetenv("PULSE_SERVER");
  std::vector<std::string> argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                   "--disallow-exit", "--use-pid-file=no", "--log-target=stderr",
                                   "--log-level=0", "--load=module-native-protocol-unix auth-anonymous=1"};
  if (with_sink) argv.push_back(std::string("--load=") + sink_module_args());
  // The server ends with the thread that starts it (the tests' main thread), and writes its
  // errors to a log of its own rather than to the test's output.
  const std::string log_path = runtime_dir_ + "/pulseaudio.log";
  server_ = start_child(argv, -1, log_path);
  if (server_ < 0) {
    failure_ = "the pulseaudio server could not be started";
    return;
  }
  for (int i = 0; i < 100; ++i) {
    if (run_tool({"pactl", "info"}).exit_code == 0) {
      if (with_sink) run_tool({"pactl", "set-default-sink", kSinkName});
      return;
    }
    if (waitpid(server_, nullptr, WNOHANG) == server_) {
      server_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop(server_);
  failure_ = "the pulseaudio server did not answer;" + log_tail(log_path);
}

PulseNullSink::~PulseNullSink() {
  stop(recorder_);
  stop(server_);
}

bool PulseNullSink::start_recording(const std::string& raw_path) {
  raw_path_ = raw_path;
  recorder_ = start_child({"parec", std::string("--device=") + kMonitorSource, "--format=float32le", "--rate=48000",
                           "--channels=2", "--raw", "--latency-msec=10", raw_path_},
                          -1, runtime_dir_ + "/parec.log");
  if (recorder_ < 0) return false;
  // parec needs a moment to connect; what it misses is silence before play anyway.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  return true;
}

std::vector<float> PulseNullSink::stop_recording() {
  stop(recorder_);
  std::ifstream in(raw_path_, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::copy_n(bytes.data(), samples.size() * sizeof(float), reinterpret_cast<char*>(samples.data()));
  return samples;
}

bool PulseNullSink::add_sink() {
  return run_tool({"pactl", "load-module", "module-null-sink", std::string("sink_name=") + kSinkName,
                   "format=float32le", "rate=48000", "channels=2"})
                 .exit_code == 0 &&
         run_tool({"pactl", "set-default-sink", kSinkName}).exit_code == 0;
}

bool PulseNullSink::remove_sink() { return run_tool({"pactl", "unload-module", "module-null-sink"}).exit_code == 0; }

void PulseNullSink::kill_server() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

}  // namespace pelmo::testing
