// Whether a file open for reading still holds what a reader took from it. A file's time or
// size moving is not enough to tell: `touch`, a synchronisation that sets the times of a
// byte-identical copy and a copy still growing at its end all leave the bytes read as they
// were. So when the file's status moves, the bytes the reader parsed (its index, its
// headers) are read again and compared, and the file must still reach as far as it did.
#pragma once

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "media/io/file_io.h"

// Thrown by a reader's reads once its file no longer holds what the reader took from it:
// what is there now is not the reader's.
struct FileChangedError : std::runtime_error {
  FileChangedError() : std::runtime_error("File changed on disk") {}
};

// Owned by a reader and used under the reader's read lock, except `changed`, which any
// thread may ask.
class FileChangeWatch {
 public:
  // Notes the file's status before the reader parses anything of it.
  void start(FILE* file);
  // The size the reader works with: the file must never be shorter.
  void set_size(uint64_t size) { size_ = size; }
  uint64_t size() const { return size_; }
  // `length` bytes at `offset`, as the reader read and parsed them.
  void keep(uint64_t offset, const void* bytes, uint64_t length);

  // True while the file holds what was kept. Costs one status query when nothing moved;
  // reads the kept bytes again, past the stream's buffer, when something did. Once false,
  // stays false.
  bool still_holds(FILE* file);
  bool changed() const;
  // Marks the file changed; true the first time.
  bool mark_changed();

 private:
  struct Block {
    uint64_t offset;
    uint64_t length;
    size_t digest;
  };
  bool kept_bytes_hold(FILE* file) const;

  FileStamp accepted_;  // the status at which the kept bytes last held
  uint64_t size_ = 0;
  std::vector<Block> blocks_;
  bool changed_ = false;  // atomically, through std::atomic_ref
};

// Reads exactly `length` bytes at `offset` of `file` (file_read_at), then makes sure the file
// still holds what `watch` kept: once it does not (or a read ends early because the file
// shrank), this read and every later one throw FileChangedError, and "ERROR : File changed
// on disk : <path>" is printed once.
void file_read_watched(FILE* file, FileChangeWatch& watch, const char* path, void* buffer, uint64_t offset,
                       uint64_t length);
