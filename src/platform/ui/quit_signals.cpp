#include "platform/ui/quit_signals.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>

#include "platform/base/log.h"
#include "platform/ui/application.h"

namespace pelmo::ui {
namespace {

// What a signal handler may reach is process-wide by nature: the pipe's writing end and
// whether the application is terminating.
int g_wake_fd = -1;
std::atomic<bool> g_terminating{false};
static_assert(std::atomic<bool>::is_always_lock_free, "read and written in a signal handler");

constexpr int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

extern "C" void on_quit_signal(int signo) {
  if (g_terminating.exchange(true)) {
    // Quitting already: this one ends the process, once the handler returns.
    std::signal(signo, SIG_DFL);
    std::raise(signo);
    return;
  }
  const int saved_errno = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = write(g_wake_fd, &byte, 1);
  errno = saved_errno;
}

}  // namespace

void set_terminating_for_quit_signals(bool terminating) { g_terminating = terminating; }

void terminate_on_quit_signals() {
  QCoreApplication* app = QCoreApplication::instance();
  if (g_wake_fd >= 0 || !app) return;
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    log_line("The quit signals cannot be watched: no pipe");
    return;
  }
  g_wake_fd = fds[1];
  // The application owns the watcher and the reading end, for the rest of the program.
  auto* watcher = new QSocketNotifier(fds[0], QSocketNotifier::Read, app);
  QObject::connect(watcher, &QSocketNotifier::activated, watcher, [fd = fds[0]] {
    char bytes[16];
    while (read(fd, bytes, sizeof bytes) > 0) {
    }
    Application::shared().terminate();
  });
  std::signal(SIGPIPE, SIG_IGN);
  struct sigaction action {};
  action.sa_handler = on_quit_signal;
  sigemptyset(&action.sa_mask);
  for (int signo : kQuitSignals) sigaddset(&action.sa_mask, signo);
  action.sa_flags = SA_RESTART;
  for (int signo : kQuitSignals) {
    struct sigaction previous {};
    if (sigaction(signo, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    sigaction(signo, &action, nullptr);
  }
}

}  // namespace pelmo::ui
