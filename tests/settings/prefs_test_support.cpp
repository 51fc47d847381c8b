/*
 * Gives each preferences test its own configuration folder by pointing XDG_CONFIG_HOME at a
 * temporary path and putting the old value back afterwards. The file helpers work inside that
 * folder. The other two run a callback and hand back what it printed, one in this process, the
 * other through a pipe from a forked child.
 */
#include "prefs_test_support.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

namespace prefs_test {

void PrefsFolderTest::SetUp() {
  if (const char* old = std::getenv("XDG_CONFIG_HOME")) old_xdg_ = old;
  setenv("XDG_CONFIG_HOME", tmp_.path().c_str(), 1);
}

void PrefsFolderTest::TearDown() {
  if (old_xdg_) {
    setenv("XDG_CONFIG_HOME", old_xdg_->c_str(), 1);
  } else {
    unsetenv("XDG_CONFIG_HOME");
  }
}

void PrefsFolderTest::write_prefs(const std::string& text) const {
  std::filesystem::create_directories(prefs_folder());
  std::ofstream(prefs_path(), std::ios::binary) << text;
}

std::string PrefsFolderTest::read_prefs() const {
  std::ifstream in(prefs_path(), std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

Output capture_output(const std::function<void()>& fn) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  fn();
  std::fflush(stdout);
  Output o;
  o.err = ::testing::internal::GetCapturedStderr();
  o.out = ::testing::internal::GetCapturedStdout();
  return o;
}

std::optional<std::string> run_unprivileged(const std::function<void()>& fn) {
  int fds[2];
  if (pipe(fds) != 0) return std::nullopt;
  // Output still buffered here would be copied into the child by fork and printed a second time by
  // its own flush.
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    close(fds[1]);
    // 65534 is "nobody" on Debian.
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      // The groups are dropped before the user id, because setgroups and setgid need the root
      // rights that setuid gives up.
      _exit(2);
    }
    fn();
    std::fflush(nullptr);
    _exit(0);
  }
  // While the parent holds a write end, read never reports end of file and the loop below hangs.
  close(fds[1]);
  std::string err;
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n <= 0) break;
    err.append(buf, static_cast<size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return err;
}

std::string prefs_document(const std::string& elements) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n" + elements + "\n</root>";
}

}  // namespace prefs_test
