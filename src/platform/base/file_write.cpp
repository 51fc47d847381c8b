#include "platform/base/file_write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace pelmo {

namespace {

std::string system_error_text(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\": " + std::strerror(err);
}

std::string folder_of(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

bool write_all(int fd, std::string_view bytes, int* err) {
  const char* p = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    p += n;
    left -= static_cast<size_t>(n);
  }
  return true;
}

// The file a write to `path` replaces: `path` itself, or the end of its chain of symbolic
// links (a relative link read from the link's own folder), so that a link kept elsewhere
// stays a link and its target gets the bytes. Empty, with `*err` set, for a loop of links.
std::string file_behind_links(const std::string& path, int* err) {
  std::string p = path;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return p;
    std::error_code ec;
    const std::filesystem::path target = std::filesystem::read_symlink(p, ec);
    if (ec) return p;
    p = target.is_absolute() || p.find('/') == std::string::npos ? target.string()
                                                                 : folder_of(p) + "/" + target.string();
  }
  *err = ELOOP;
  return {};
}

}  // namespace

bool create_folder_with_intermediates(const std::string& path, std::string* error) {
  std::error_code ec;
  std::filesystem::create_directories(path, ec);
  if (ec) {
    if (error) *error = ec.message();
    return false;
  }
  if (!std::filesystem::is_directory(path, ec)) {
    if (error) *error = ec ? ec.message() : std::strerror(ENOTDIR);
    return false;
  }
  return true;
}

bool write_file_atomically(const std::string& link_or_path, std::string_view bytes, std::string* error) {
  static std::atomic<unsigned> counter{0};
  auto fail = [&](std::string text) {
    if (error) *error = std::move(text);
    return false;
  };

  int link_err = 0;
  const std::string path = file_behind_links(link_or_path, &link_err);
  if (path.empty()) return fail(system_error_text("Cannot write", link_or_path, link_err));
  const size_t slash = path.rfind('/');
  const std::string folder = folder_of(path);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  if (base.empty()) return fail(system_error_text("Cannot write", path, EISDIR));

  // A name of our own in the same folder, so the rename stays on one file system.
  std::string tmp;
  int fd = -1;
  for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
    tmp = folder + "/." + base + ".tmp-" + std::to_string(getpid()) + "-" +
          std::to_string(counter.fetch_add(1));
    fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) return fail(system_error_text("Cannot write", link_or_path, errno));
  }
  if (fd < 0) return fail(system_error_text("Cannot write", link_or_path, EEXIST));

  int err = 0;
  struct stat old_st {};
  bool ok = write_all(fd, bytes, &err);
  // Errors name the file asked for: the temporary file is the program's own business.
  const char* what = "Cannot write";
  if (ok && ::stat(path.c_str(), &old_st) == 0 && S_ISREG(old_st.st_mode)) {
    ::fchmod(fd, old_st.st_mode & 07777);  // best effort: keep the old file's mode
  }
  if (ok && ::fsync(fd) != 0) {
    ok = false;
    err = errno;
    what = "Cannot flush";
  }
  if (::close(fd) != 0 && ok) {
    ok = false;
    err = errno;
    what = "Cannot close";
  }
  if (ok && ::rename(tmp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
    what = "Cannot replace";
  }
  if (!ok) {
    ::unlink(tmp.c_str());
    return fail(system_error_text(what, link_or_path, err));
  }
  // Make the rename itself durable.
  const int dfd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace pelmo
