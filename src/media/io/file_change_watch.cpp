#include "media/io/file_change_watch.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <functional>
#include <string_view>

#include <unistd.h>

#include "media/console/engine_console.h"

namespace {

// Kept bytes are compared block by block, so that checking a large index again needs one
// block of memory.
constexpr uint64_t kBlockBytes = uint64_t{1} << 20;

size_t digest_of(const void* bytes, uint64_t length) {
  return std::hash<std::string_view>{}(std::string_view(static_cast<const char*>(bytes), length));
}

bool same_status(const FileStamp& a, const FileStamp& b) {
  return a.size == b.size && a.mtime_sec == b.mtime_sec && a.mtime_nsec == b.mtime_nsec &&
         a.ctime_sec == b.ctime_sec && a.ctime_nsec == b.ctime_nsec;
}

}  // namespace

void FileChangeWatch::start(FILE* file) {
  *this = FileChangeWatch{};
  accepted_ = file_stamp(file);
}

void FileChangeWatch::keep(uint64_t offset, const void* bytes, uint64_t length) {
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (uint64_t done = 0; done < length;) {
    const uint64_t n = std::min(kBlockBytes, length - done);
    blocks_.push_back({offset + done, n, digest_of(p + done, n)});
    done += n;
  }
}

bool FileChangeWatch::changed() const { return std::atomic_ref<bool>(const_cast<bool&>(changed_)).load(); }

bool FileChangeWatch::mark_changed() { return !std::atomic_ref<bool>(changed_).exchange(true); }

namespace {

// Exactly `length` bytes at `offset`, from the file itself: the stream's buffer may still
// hold what was read before the file changed.
bool read_file_at(int fd, uint8_t* bytes, uint64_t offset, uint64_t length) {
  while (length > 0) {
    const ssize_t n = pread(fd, bytes, length, static_cast<off_t>(offset));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

}  // namespace

bool FileChangeWatch::kept_bytes_hold(FILE* file) const {
  std::vector<uint8_t> bytes;
  for (const Block& b : blocks_) {
    bytes.resize(b.length);
    if (!read_file_at(fileno(file), bytes.data(), b.offset, b.length)) return false;
    if (digest_of(bytes.data(), b.length) != b.digest) return false;
  }
  return true;
}

bool FileChangeWatch::still_holds(FILE* file) {
  if (changed()) return false;
  if (!accepted_.is_set) return true;  // the system cannot tell
  const FileStamp now = file_stamp(file);
  if (!now.is_set || same_status(now, accepted_)) return true;
  if (now.size < size_ || !kept_bytes_hold(file)) return false;
  // A rewrite may still be under way: the status seen is taken only when it did not move
  // while the bytes were compared.
  if (same_status(file_stamp(file), now)) accepted_ = now;
  return true;
}

void file_read_watched(FILE* file, FileChangeWatch& watch, const char* path, void* buffer, uint64_t offset,
                       uint64_t length) {
  const auto changed = [&] {
    if (watch.mark_changed()) engine_printf("ERROR : File changed on disk : %s\n", path ? path : "");
    return FileChangedError();
  };
  if (watch.changed()) throw FileChangedError();
  try {
    file_read_at(file, buffer, offset, length);
  } catch (const std::runtime_error&) {
    // A read that ends early inside the size the reader works with: the file shrank, also
    // when the system still gives its old status (a network file system's cache).
    const bool ended_early = feof(file) && offset + length <= watch.size();
    if (ended_early || !watch.still_holds(file)) throw changed();
    throw;
  }
  // After the read: a rewrite that brought other bytes before it ended has moved the
  // file's status by now.
  if (!watch.still_holds(file)) throw changed();
}
