#include "playback/sound/pulse/pulse_server_watch.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

namespace {

// The longest sleep between two questions, and how long one question may wait for an answer.
constexpr int kRetryMs = 1000;
constexpr int kQueryMs = 500;

// The folders where a local server puts its socket ("native"), as libpulse looks for it:
// PULSE_RUNTIME_PATH, else $XDG_RUNTIME_DIR/pulse; with the runtime folder itself, where a
// server that removed its own folder makes it again. None for a server named by
// PULSE_SERVER (maybe another machine).
std::vector<std::string> socket_folders() {
  if (const char* server = std::getenv("PULSE_SERVER"); server && *server) return {};
  std::vector<std::string> folders;
  if (const char* path = std::getenv("PULSE_RUNTIME_PATH"); path && *path) folders.emplace_back(path);
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) {
    folders.push_back(std::string(runtime) + "/pulse");
    folders.emplace_back(runtime);
  }
  return folders;
}

}  // namespace

struct PulseServerWatch::Thread {
  std::thread thread;
};

std::unique_ptr<PulseServerWatch> PulseServerWatch::start(std::function<void(PulseSinkState)> on_answer) {
  std::unique_ptr<PulseServerWatch> w(new PulseServerWatch);
  w->on_answer_ = std::move(on_answer);
  w->wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (w->wake_fd_ < 0) return nullptr;
  w->thread_ = std::make_unique<Thread>();
  try {
    w->thread_->thread = std::thread([p = w.get()] { p->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return w;
}

PulseServerWatch::~PulseServerWatch() {
  if (thread_ && thread_->thread.joinable()) {
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = write(wake_fd_, &one, sizeof one);
    thread_->thread.join();
  }
  if (wake_fd_ >= 0) close(wake_fd_);
}

void PulseServerWatch::run() {
  const int notify_fd = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (notify_fd >= 0)
    for (const std::string& folder : socket_folders())
      inotify_add_watch(notify_fd, folder.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB);
  for (;;) {
    const PulseSinkState state = pulse_default_sink_state(kQueryMs);
    if (state == PulseSinkState::has_sink || state == PulseSinkState::no_sink) {
      on_answer_(state);
      break;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {notify_fd, POLLIN, 0}};
    const int n = poll(fds, notify_fd >= 0 ? 2 : 1, kRetryMs);
    if (n > 0 && (fds[0].revents & POLLIN)) break;  // the owner ends the watch
    if (n > 0 && notify_fd >= 0 && (fds[1].revents & POLLIN)) {
      char events[4096];
      while (read(notify_fd, events, sizeof events) > 0) {
      }
      // A server binds its socket before it is ready to answer: a moment for it.
      pollfd wake{wake_fd_, POLLIN, 0};
      if (poll(&wake, 1, 50) > 0) break;
    }
  }
  if (notify_fd >= 0) close(notify_fd);
}
