#include "silent_pulse_server.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace pelmo::testing {

SilentPulseServer::SilentPulseServer(const std::string& socket_path) {
  if (const char* old = std::getenv("PULSE_SERVER")) old_server_ = old;
  setenv("PULSE_SERVER", ("unix:" + socket_path).c_str(), 1);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof addr.sun_path) return;
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd_ < 0) return;
  // A connection waits in the backlog until connections() takes it: the client's connect has
  // succeeded by then, and it hears nothing either way.
  if (bind(fd_, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0 || listen(fd_, 16) != 0) {
    close(fd_);
    fd_ = -1;
  }
}

SilentPulseServer::~SilentPulseServer() {
  for (int fd : taken_) close(fd);
  if (fd_ >= 0) close(fd_);
  if (old_server_)
    setenv("PULSE_SERVER", old_server_->c_str(), 1);
  else
    unsetenv("PULSE_SERVER");
}

int SilentPulseServer::connections() {
  while (fd_ >= 0) {
    const int fd = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) break;
    taken_.push_back(fd);
  }
  return static_cast<int>(taken_.size());
}

}  // namespace pelmo::testing
