// The fuzz input as a file the readers can open by path: a memory file rewritten for every
// input and reached through /proc/self/fd, so no disk is touched.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pelmo::fuzz {

class FuzzFile {
 public:
  FuzzFile();
  ~FuzzFile();
  FuzzFile(const FuzzFile&) = delete;
  FuzzFile& operator=(const FuzzFile&) = delete;

  // Replaces the file's bytes with `data` and returns its path.
  const char* write(const uint8_t* data, size_t size);

 private:
  int fd_ = -1;
  std::string path_;
};

}  // namespace pelmo::fuzz
