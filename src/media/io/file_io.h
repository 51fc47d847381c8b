// Positioned reads on a C file stream, shared by the movie and WAV readers and the
// open-file model. Every failure throws std::runtime_error with the reader's texts.
#pragma once

#include <cstdint>
#include <cstdio>

// Seeks to `offset` from the start of the file.
void file_seek_set(FILE* file, uint64_t offset);

// Seeks to `offset` and reads exactly `length` bytes into `buffer`.
void file_read_at(FILE* file, void* buffer, uint64_t offset, uint64_t length);

// Current position of the stream.
uint64_t file_tell(FILE* file);

// The status of an open file: its size, modification and status-change times. A file
// written in place (truncated and written again, as a copy over its name does, or only
// touched) gets another; one replaced by renaming another file over its name keeps it, as
// the open stream still reads the old file. Unset when the system cannot tell.
struct FileStamp {
  bool is_set = false;
  uint64_t size = 0;
  int64_t mtime_sec = 0;
  int64_t mtime_nsec = 0;
  int64_t ctime_sec = 0;
  int64_t ctime_nsec = 0;
};

FileStamp file_stamp(FILE* file);
