/*
 * Runs parec as a child process that writes raw float samples into a pipe, while a reader thread
 * appends them to a buffer and notes after each read the time and the frames held so far. Samples
 * and arrivals change together under one mutex, so a query made while recording sees matching
 * data. Stopping ends the child first, because the reader leaves its loop only when the pipe
 * closes.
 */
#include "timed_recorder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstring>
#include <limits>

#include "fixtures/child_process.h"

namespace pelmo::testing {
namespace {

double steady_seconds() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

TimedRecorder::~TimedRecorder() { stop(); }

bool TimedRecorder::start(const std::string& source, int rate) {
  stop();
  rate_ = rate;
  samples_.clear();
  arrivals_.clear();
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  pid_ = start_child({"parec", "--device=" + source, "--format=float32le", "--rate=" + std::to_string(rate),
                      "--channels=2", "--raw", "--latency-msec=" + std::to_string(kLatencyMs)},
                     fds[1]);
  // The reader sees end of file only once no process holds the write end, this one included.
  close(fds[1]);
  if (pid_ < 0) {
    close(fds[0]);
    return false;
  }
  reader_ = std::thread([this, fd = fds[0]] { read_loop(fd); });
  return true;
}

void TimedRecorder::read_loop(int fd) {
  std::vector<char> pending;  // bytes of a sample split between two reads
  char buf[16384];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    // Taken before the lock, so waiting for a query to finish does not count as late delivery.
    const double now = steady_seconds();
    pending.insert(pending.end(), buf, buf + n);
    const size_t whole = pending.size() / sizeof(float);
    std::lock_guard<std::mutex> lock(mutex_);
    const size_t at = samples_.size();
    samples_.resize(at + whole);
    std::memcpy(samples_.data() + at, pending.data(), whole * sizeof(float));
    pending.erase(pending.begin(), pending.begin() + std::ptrdiff_t(whole * sizeof(float)));
    arrivals_.push_back({now, samples_.size() / 2});
  }
  close(fd);
}

void TimedRecorder::stop() {
  // At 0 state() has already reaped parec, and its old id may by now belong to another process.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
  if (reader_.joinable()) reader_.join();
}

std::string TimedRecorder::state() const {
  const std::string frames = std::to_string(frames_received()) + " frames recorded";
  // Reaps parec without blocking; 0 then marks it as ended with its status kept, while -1 means
  // not started.
  if (pid_ > 0 && waitpid(pid_, &exit_status_, WNOHANG) == pid_) pid_ = 0;
  if (pid_ > 0) return "parec running, " + frames;
  if (pid_ < 0) return "parec not started, " + frames;
  if (WIFSIGNALED(exit_status_)) return "parec killed by signal " + std::to_string(WTERMSIG(exit_status_)) + ", " + frames;
  return "parec ended with status " + std::to_string(WEXITSTATUS(exit_status_)) + ", " + frames;
}

size_t TimedRecorder::frames_received() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return samples_.size() / 2;
}

double sink_time_from_reads(const std::vector<RecorderRead>& reads, int rate, size_t frame, double window) {
  const double reach = window * rate;
  double origin = std::numeric_limits<double>::infinity();
  for (const RecorderRead& a : reads) {
    // The first test also keeps the unsigned difference from wrapping. At 48000 Hz, for frame
    // 1000, a read at time t that brings the total to 1256 gives t - 255 / 48000, about 5.3 ms
    // before t.
    if (a.frames <= frame || double(a.frames - frame) > reach) continue;
    origin = std::min(origin, a.time - double(a.frames - 1) / rate);
  }
  return std::isinf(origin) ? std::numeric_limits<double>::quiet_NaN() : origin + double(frame) / rate;
}

double TimedRecorder::sink_time_of(size_t frame, double window) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return sink_time_from_reads(arrivals_, rate_, frame, window);
}

std::vector<double> TimedRecorder::read_times() const {
  std::lock_guard<std::mutex> lock(mutex_);
  std::vector<double> times;
  times.reserve(arrivals_.size());
  for (const RecorderRead& r : arrivals_) times.push_back(r.time);
  return times;
}

}  // namespace pelmo::testing
