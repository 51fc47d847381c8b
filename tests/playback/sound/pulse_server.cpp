#include "pulse_server.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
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

// The null sink's arguments after the module name.
std::vector<std::string> sink_args(int channels, const std::string& channel_map) {
  return {std::string("sink_name=") + kSinkName, "format=float32le", "rate=48000",
          "channels=" + std::to_string(channels), "channel_map=" + channel_map};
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

PulseNullSink::PulseNullSink(const std::string& runtime_dir, bool with_sink, SoundServerKind kind,
                             std::string channel_map)
    : runtime_dir_(runtime_dir),
      channel_map_(channel_map.empty() ? "front-left,front-right" : std::move(channel_map)),
      kind_(kind) {
  channels_ = static_cast<int>(std::count(channel_map_.begin(), channel_map_.end(), ',')) + 1;
  if (!tool_available("parec") || !tool_available("pactl")) {
    failure_ = "parec or pactl is not installed (scripts/setup installs them)";
    return;
  }
  // The server, the recorder and the library under test all find the server here.
  setenv("XDG_RUNTIME_DIR", runtime_dir_.c_str(), 1);
  setenv("PULSE_RUNTIME_PATH", (runtime_dir_ + "/pulse").c_str(), 1);
  unsetenv("PULSE_SERVER");
  if (kind_ == SoundServerKind::pipewire) {
    const std::string log_path = runtime_dir_ + "/pipewire.log";
    if (!start_pipewire(log_path) || !wait_until_answering(log_path)) return;
    if (with_sink && !add_sink()) failure_ = "pipewire-pulse did not make the null sink;" + log_tail(log_path);
    return;
  }
  if (!tool_available("pulseaudio")) {
    failure_ = "pulseaudio is not installed (scripts/setup installs it)";
    return;
  }
  std::vector<std::string> argv = {"pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                                   "--disallow-exit", "--use-pid-file=no", "--log-target=stderr",
                                   "--log-level=0", "--load=module-native-protocol-unix auth-anonymous=1"};
  if (with_sink) {
    std::string load = "--load=module-null-sink";
    for (const std::string& a : sink_args(channels_, channel_map_)) load += " " + a;
    argv.push_back(load);
  }
  // The server ends with the thread that starts it (the tests' main thread), and writes its
  // errors to a log of its own rather than to the test's output.
  const std::string log_path = runtime_dir_ + "/pulseaudio.log";
  server_ = start_child(argv, -1, log_path);
  if (server_ < 0) {
    failure_ = "the pulseaudio server could not be started";
    return;
  }
  if (wait_until_answering(log_path) && with_sink) run_tool({"pactl", "set-default-sink", kSinkName});
}

bool PulseNullSink::wait_until_answering(const std::string& log_path) {
  for (int i = 0; i < 100; ++i) {
    if (run_tool({"pactl", "info"}).exit_code == 0) return true;
    if (waitpid(server_, nullptr, WNOHANG) == server_) {
      server_ = -1;
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  stop(server_);
  failure_ = std::string(kind_ == SoundServerKind::pipewire ? "pipewire-pulse" : "the pulseaudio server") +
             " did not answer;" + log_tail(log_path);
  return false;
}

bool PulseNullSink::start_pipewire(const std::string& log_path) {
  for (const char* tool : {"pipewire", "pipewire-pulse", "wireplumber", "pw-metadata", "dbus-daemon"})
    if (!tool_available(tool)) {
      failure_ = std::string(tool) + " is not installed (scripts/setup installs it)";
      return false;
    }
  // The session manager needs a session bus: one of the test's own, as the desktop's is not
  // this test's; its remembered defaults stay in the runtime folder too.
  const std::string bus = "unix:path=" + runtime_dir_ + "/bus";
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);
  setenv("XDG_STATE_HOME", (runtime_dir_ + "/state").c_str(), 1);
  bus_ = start_child({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus}, -1, log_path);
  for (int i = 0; i < 100 && access((runtime_dir_ + "/bus").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  graph_ = start_child({"pipewire"}, -1, log_path);
  for (int i = 0; i < 100 && access((runtime_dir_ + "/pipewire-0").c_str(), F_OK) != 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  // The session manager leaves the machine's own cards and Bluetooth devices to the
  // desktop's server: its configuration, in the runtime folder, turns their monitors off.
  const std::string config = runtime_dir_ + "/config";
  const std::pair<const char*, const char*> parts[] = {
      {"main.lua.d", "alsa_monitor.enabled = false\nv4l2_monitor.enabled = false\nlibcamera_monitor.enabled = false\n"},
      {"bluetooth.lua.d", "bluez_monitor.enabled = false\n"}};
  for (const auto& [part, text] : parts) {
    std::filesystem::create_directories(config + "/wireplumber/" + part);
    std::ofstream(config + "/wireplumber/" + part + "/60-test-server.lua") << text;
  }
  const char* old_config = std::getenv("XDG_CONFIG_HOME");
  const std::string kept = old_config ? old_config : "";
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  session_ = start_child({"wireplumber"}, -1, log_path);
  if (old_config)
    setenv("XDG_CONFIG_HOME", kept.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
  server_ = start_child({"pipewire-pulse"}, -1, log_path);
  if (bus_ < 0 || graph_ < 0 || session_ < 0 || server_ < 0) {
    failure_ = "PipeWire could not be started;" + log_tail(log_path);
    return false;
  }
  return true;
}

bool PulseNullSink::force_quantum(int frames) {
  return kind_ == SoundServerKind::pipewire &&
         run_tool({"pw-metadata", "-n", "settings", "0", "clock.force-quantum", std::to_string(frames)}).exit_code == 0;
}

PulseNullSink::~PulseNullSink() {
  continue_server();
  stop(recorder_);
  stop(server_);
  stop(session_);
  stop(graph_);
  stop(bus_);
}

// The recorder asks for 50 ms fragments. A smaller one drives the sink's own period down
// (PipeWire's graph to 256 frames, PulseAudio's null sink to a few ms), and on a loaded
// machine the server then misses its own deadlines and inserts silence that any client,
// however early it writes, is heard with.
bool PulseNullSink::start_recording(const std::string& raw_path) {
  raw_path_ = raw_path;
  recorder_ = start_child({"parec", std::string("--device=") + kMonitorSource, "--format=float32le", "--rate=48000",
                           "--channels=" + std::to_string(channels_), "--channel-map=" + channel_map_, "--raw",
                           "--latency-msec=50", raw_path_},
                          -1, runtime_dir_ + "/parec.log");
  if (recorder_ < 0) return false;
  // parec needs a moment to connect, longer on a busy machine: play starts once it writes
  // (the monitor of a sink that plays nothing may give nothing on PipeWire: then after 10 s).
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  for (int i = 0; i < 500; ++i) {
    std::error_code ec;
    if (std::filesystem::file_size(raw_path_, ec) > 0 && !ec) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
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
  std::vector<std::string> argv = {"pactl", "load-module", "module-null-sink"};
  for (std::string& a : sink_args(channels_, channel_map_)) argv.push_back(std::move(a));
  if (run_tool(argv).exit_code != 0) return false;
  // PipeWire's session manager makes the sink a moment after the module is loaded.
  for (int i = 0; i < 100; ++i) {
    if (run_tool({"pactl", "set-default-sink", kSinkName}).exit_code == 0 &&
        run_tool({"pactl", "get-default-sink"}).out.find(kSinkName) != std::string::npos)
      return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return false;
}

bool PulseNullSink::remove_sink() { return run_tool({"pactl", "unload-module", "module-null-sink"}).exit_code == 0; }

void PulseNullSink::kill_server() {
  if (server_ <= 0) return;
  kill(server_, SIGKILL);
  waitpid(server_, nullptr, 0);
  server_ = -1;
}

bool PulseNullSink::stop_server() {
  if (server_ <= 0 || server_stopped_ || kill(server_, SIGSTOP) != 0) return false;
  server_stopped_ = true;
  return true;
}

bool PulseNullSink::continue_server() {
  if (server_ <= 0 || !server_stopped_) return false;
  server_stopped_ = false;
  return kill(server_, SIGCONT) == 0;
}

}  // namespace pelmo::testing
