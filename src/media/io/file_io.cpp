/*
 * Wraps seek, read, tell and fstat on a C stream so that callers get exceptions in place of return
 * codes; file_stamp alone reports failure through an unset result. Reads move the stream's
 * position, so threads sharing a FILE need a lock around them.
 */
#include "media/io/file_io.h"

#include <cerrno>
#include <cinttypes>
#include <cstring>
#include <stdexcept>
#include <string>

#include <sys/stat.h>
#include <sys/types.h>

#include "media/console/engine_console.h"

void file_seek_set(FILE* file, uint64_t offset) {
  // Checked before the cast, since off_t is signed and a larger offset would turn negative.
  if (offset >= uint64_t{INT64_MAX}) {
    throw std::runtime_error("Seek from start error (offset > LONG_MAX) : " + std::to_string(offset) +
                             ". LONG_MAX : " + std::to_string(INT64_MAX) + ". ");
  }
  const int ret = fseeko(file, static_cast<off_t>(offset), SEEK_SET);
  if (ret != 0) {
    throw std::runtime_error("Seek from start error (return != 0) : " + std::to_string(ret) +
                             ". Offset from start : " + std::to_string(offset) + ". ");
  }
}

void file_read_at(FILE* file, void* buffer, uint64_t offset, uint64_t length) {
  file_seek_set(file, offset);
  const size_t count = fread(buffer, 1, length, file);
  // A short count covers both the end of the file and a read error; part of the buffer may already
  // be written.
  if (count != length) {
    engine_printf("Nb bytes read request : %" PRIu64 ". Nb bytes read : %zu\n", length, count);
    throw std::runtime_error("File read error");
  }
}

uint64_t file_tell(FILE* file) {
  const off_t pos = ftello(file);
  if (pos < 0) {
    // Saved at once, because building the message may change errno.
    const int err = errno;
    throw std::runtime_error("Can't get file size : Ftell return " + std::to_string(pos) + ". Error : " +
                             std::to_string(err) + ". " + std::strerror(err));
  }
  return static_cast<uint64_t>(pos);
}

FileStamp file_stamp(FILE* file) {
  struct stat st {};
  if (!file || fstat(fileno(file), &st) != 0) return {};
  return {true,
          static_cast<uint64_t>(st.st_size),
          static_cast<int64_t>(st.st_mtim.tv_sec),
          static_cast<int64_t>(st.st_mtim.tv_nsec),
          static_cast<int64_t>(st.st_ctim.tv_sec),
          static_cast<int64_t>(st.st_ctim.tv_nsec)};
}
