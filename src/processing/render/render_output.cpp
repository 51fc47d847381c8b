// Writing the rendered file: a temporary file in the destination folder, renamed over the
// path once every byte is written and the file is closed, so a failure leaves no partial file.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "processing/render/render_params.h"

#include "media/console/engine_console.h"

namespace {

std::string open_error(const char* path, int err) {
  return std::string("Can't open file : ") + path + ". Error : " + std::to_string(err) + ". " + std::strerror(err);
}

// Creates a new file beside `path`; returns its descriptor and name, or -1 with errno set.
int create_temp_beside(const std::string& path, std::string* tmp) {
  static const char kDigits[] = "0123456789abcdef";
  // The process id and a stack address make names differ between runs and callers, but uniqueness
  // rests on O_EXCL below, not on this seed.
  uint64_t seed = static_cast<uint64_t>(getpid()) * 0x9E3779B97F4A7C15ull ^ reinterpret_cast<uintptr_t>(tmp);
  for (int attempt = 0; attempt < 100; ++attempt) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    std::string name = path + ".tmp-";
    // Takes the top 32 bits of the seed, four at a time, with shifts 60, 56 and so on down to 32.
    for (int i = 0; i < 8; ++i) name += kDigits[(seed >> (60 - 4 * i)) & 15];
    // O_EXCL makes the open fail on an existing name instead of truncating that file. Only this
    // collision is worth another name; other errors return at once.
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      *tmp = std::move(name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Pass -1 when the descriptor is already closed, so it is not closed twice.
[[noreturn]] void write_failed(int fd, const std::string& tmp, const std::runtime_error& e) {
  if (fd >= 0) ::close(fd);
  ::unlink(tmp.c_str());
  engine_printf("%s\n", e.what());
  throw e;
}

}  // namespace

void render_params_write_output_file(PlayerRenderLayoutParams*, VideoGraphTree* tree, const char* path) {
  const VideoFrame* out = tree && tree->output_frames.used > 0 ? tree->output_frames.entries[0] : nullptr;
  const uint64_t length = out && out->data[0] ? out->data_size[0] : 0;
  // Both checks come before the temporary file exists, so these throws leave nothing to remove.
  if (length == 0) throw std::runtime_error("Fail to write empty frame");
  if (!path) throw std::runtime_error("Can't open NULL file");

  std::string tmp;
  const int fd = create_temp_beside(path, &tmp);
  if (fd < 0) throw std::runtime_error(open_error(path, errno));

  uint64_t written = 0;
  while (written < length) {
    const ssize_t n = ::write(fd, out->data[0] + written, length - written);
    // A write may be interrupted or take only part of the data, so the loop retries or goes on
    // from `written`.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    written += static_cast<uint64_t>(n);
  }
  if (written != length) {
    engine_printf("Number of bytes to write : %llu. Number bytes write : %llu\n", static_cast<unsigned long long>(length),
                static_cast<unsigned long long>(written));
    write_failed(fd, tmp, std::runtime_error("Error file write"));
  }
  // Closing can report a delayed write error, so it must succeed before the rename replaces the
  // old file.
  if (::close(fd) != 0) write_failed(-1, tmp, std::runtime_error("Error file write"));
  if (::rename(tmp.c_str(), path) != 0) {
    // Saved at once, because building the message and unlinking may change errno.
    const int err = errno;
    write_failed(-1, tmp, std::runtime_error(open_error(path, err)));
  }
}
