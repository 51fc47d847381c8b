// The helper that starts the sound server and the recorder beside a test.
#include "fixtures/child_process.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace pelmo::testing {
namespace {

long minor_faults_of_this_thread() {
  rusage u{};
  getrusage(RUSAGE_THREAD, &u);
  return u.ru_minflt;
}

TEST(StartChild, AProgramThatCannotRunIsReportedWithItsError) {
  errno = 0;
  EXPECT_EQ(start_child({"pelmo-no-such-program"}), -1);
  EXPECT_EQ(errno, ENOENT);
}

TEST(StartChild, TheChildWritesToTheGivenPipe) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  const pid_t pid = start_child({"sh", "-c", "echo child says hi"}, out[1]);
  close(out[1]);
  ASSERT_GT(pid, 0);
  std::string said;
  char buf[64];
  for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) said.append(buf, size_t(n));
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_EQ(said, "child says hi\n");
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A fork would leave every page of the caller copy-on-write: a player under test would then
// fault on each page of its frame buffers as it draws, just when a measured play starts.
TEST(StartChild, TheCallersMemoryStaysItsOwn) {
  constexpr size_t kBytes = 8u << 20;
  void* p = mmap(nullptr, kBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(p, MAP_FAILED);
  madvise(p, kBytes, MADV_NOHUGEPAGE);  // one fault per 4 KiB page, so the count shows it
  auto* bytes = static_cast<volatile unsigned char*>(p);
  for (size_t i = 0; i < kBytes; i += 4096) bytes[i] = 1;

  const pid_t pid = start_child({"true"});
  ASSERT_GT(pid, 0);
  const long before = minor_faults_of_this_thread();
  for (size_t i = 0; i < kBytes; i += 4096) bytes[i] = 2;
  const long faults = minor_faults_of_this_thread() - before;
  waitpid(pid, nullptr, 0);
  munmap(p, kBytes);
  EXPECT_LT(faults, 64) << "of " << kBytes / 4096 << " pages written";
}

}  // namespace
}  // namespace pelmo::testing
