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
