/*
 * Holds one in-memory file for the object's life and hands out a path naming its descriptor, so
 * that path works only while the object lives.
 */
#include "fuzz_file.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace pelmo::fuzz {

FuzzFile::FuzzFile() {
  fd_ = memfd_create("fuzz-input", 0);
  if (fd_ < 0) {
    perror("memfd_create");
    abort();
  }
  path_ = "/proc/self/fd/" + std::to_string(fd_);
}

FuzzFile::~FuzzFile() {
  if (fd_ >= 0) close(fd_);
}

const char* FuzzFile::write(const uint8_t* data, size_t size) {
  // Emptying first keeps a longer earlier input from leaving its tail behind.
  if (ftruncate(fd_, 0) != 0) abort();
  size_t done = 0;
  while (done < size) {
    const ssize_t n = pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    if (n <= 0) abort();
    done += static_cast<size_t>(n);
  }
  return path_.c_str();
}

}  // namespace pelmo::fuzz
