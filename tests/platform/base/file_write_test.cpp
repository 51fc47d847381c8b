#include "platform/base/file_write.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

#include "fixtures/temp_dir.h"

namespace pelmo {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

size_t count_entries(const fs::path& dir) {
  size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir)) ++n;
  return n;
}

TEST(FileWrite, CreatesFolderWithIntermediates) {
  testing::TempDir tmp;
  const std::string deep = (tmp.path() / "a" / "b" / "c").string();
  std::string error;
  ASSERT_TRUE(create_folder_with_intermediates(deep, &error)) << error;
  EXPECT_TRUE(fs::is_directory(deep));
  // An existing folder is success.
  EXPECT_TRUE(create_folder_with_intermediates(deep, &error)) << error;
}

TEST(FileWrite, FolderCreationFailsOnAFileInTheWay) {
  testing::TempDir tmp;
  std::ofstream(tmp.file("plain")) << "x";
  std::string error;
  EXPECT_FALSE(create_folder_with_intermediates(tmp.file("plain") + "/sub", &error));
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(create_folder_with_intermediates(tmp.file("plain"), &error));
}

TEST(FileWrite, WritesAndReplacesWithoutLeftovers) {
  testing::TempDir tmp;
  const std::string path = tmp.file("prefs.xml");
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "first", &error)) << error;
  EXPECT_EQ(read_file(path), "first");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(write_file_atomically(path, std::string("second\0bytes", 12), &error)) << error;
  EXPECT_EQ(read_file(path), std::string("second\0bytes", 12));
  struct stat st {};
  ASSERT_EQ(::stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);  // the old file's mode is kept
  EXPECT_EQ(count_entries(tmp.path()), 1u);
}

// A file kept elsewhere behind a symbolic link (as users keep configuration files) is
// written through the link: the link stays, its target gets the bytes, and no temporary
// file is left in either folder.
TEST(FileWrite, WritesThroughSymbolicLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<const char*, const char*>> links;  // link -> what it names, in order
    const char* target;  // relative to the temporary folder
    bool target_exists;
  };
  const Case cases[] = {
      {"absolute", {{"conf/prefs.xml", "@kept/prefs.xml"}}, "kept/prefs.xml", true},
      {"relative", {{"conf/prefs.xml", "../kept/prefs.xml"}}, "kept/prefs.xml", true},
      {"chain", {{"conf/prefs.xml", "middle.xml"}, {"conf/middle.xml", "../kept/prefs.xml"}}, "kept/prefs.xml",
       true},
      {"target not there yet", {{"conf/prefs.xml", "../kept/new.xml"}}, "kept/new.xml", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir tmp;
    fs::create_directory(tmp.path() / "conf");
    fs::create_directory(tmp.path() / "kept");
    const fs::path target = tmp.path() / c.target;
    if (c.target_exists) {
      std::ofstream(target) << "stale";
      ::chmod(target.c_str(), 0600);
    }
    for (const auto& [link, to] : c.links) {
      const std::string named = to[0] == '@' ? (tmp.path() / (to + 1)).string() : to;
      fs::create_symlink(named, tmp.path() / link);
    }
    const fs::path link = tmp.path() / "conf/prefs.xml";
    std::string error;
    ASSERT_TRUE(write_file_atomically(link.string(), "fresh", &error)) << error;
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(read_file(target), "fresh");
    EXPECT_EQ(count_entries(tmp.path() / "conf"), c.links.size());
    EXPECT_EQ(count_entries(tmp.path() / "kept"), 1u);
    if (c.target_exists) {
      struct stat st {};
      ASSERT_EQ(::stat(target.c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 07777, 0600u);
    }
  }

  // Links that name each other lead nowhere: nothing is written, the links stay.
  testing::TempDir tmp;
  fs::create_symlink("b", tmp.path() / "a");
  fs::create_symlink("a", tmp.path() / "b");
  std::string error;
  EXPECT_FALSE(write_file_atomically(tmp.file("a"), "x", &error));
  EXPECT_NE(error.find("Too many levels of symbolic links"), std::string::npos) << error;
  EXPECT_TRUE(fs::is_symlink(tmp.path() / "a"));
  EXPECT_EQ(count_entries(tmp.path()), 2u);
}

TEST(FileWrite, MissingFolderFailsCleanly) {
  testing::TempDir tmp;
  std::string error;
  EXPECT_FALSE(write_file_atomically(tmp.file("none") + "/prefs.xml", "x", &error));
  EXPECT_NE(error.find("No such file or directory"), std::string::npos) << error;
}

// Runs the write in a child that has only an ordinary user's rights, so that a
// read-only folder is read-only even when the tests run as root. The child's exit
// code: 0 refused with "Permission denied" in a message that names the file asked for (not
// the program's temporary file), 1 anything else, 2 could not drop rights.
int write_without_privileges(const std::string& path) {
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (geteuid() == 0 &&
        (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)) {
      _exit(2);
    }
    std::string error;
    const bool ok = write_file_atomically(path, "new", &error);
    _exit(!ok && error == "Cannot write \"" + path + "\": Permission denied" ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FileWrite, ReadOnlyFolderLeavesTheOldFile) {
  testing::TempDir tmp;
  ::chmod(tmp.path().c_str(), 0755);
  const fs::path dir = tmp.path() / "ro";
  fs::create_directory(dir);
  const std::string path = (dir / "prefs.xml").string();
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "old", &error));
  ::chmod(dir.c_str(), 0555);
  const int result = write_without_privileges(path);
  ::chmod(dir.c_str(), 0755);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(count_entries(dir), 1u);
}

// A write that fails half-way (here the file size limit, which binds every user)
// removes its temporary file and leaves the old file whole.
TEST(FileWrite, FailedWriteLeavesTheOldFile) {
  testing::TempDir tmp;
  const std::string path = tmp.file("prefs.xml");
  std::string error;
  ASSERT_TRUE(write_file_atomically(path, "old", &error));

  rlimit old_limit{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 1024;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ok = write_file_atomically(path, std::string(4096, 'n'), &error);
  setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_FALSE(ok);
  EXPECT_EQ(error, "Cannot write \"" + path + "\": File too large");
  EXPECT_EQ(read_file(path), "old");
  EXPECT_EQ(count_entries(tmp.path()), 1u);
}

}  // namespace
}  // namespace pelmo
