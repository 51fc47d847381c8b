// The media library outside its *_avx2 files must run on any x86-64 processor: no AVX
// instruction (VEX-encoded, or on ymm/zmm registers) may appear in its baseline objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <sstream>

#include "fixtures/run_tool.h"

namespace {

// A disassembled instruction on ymm or zmm registers, or VEX-encoded (a "v" mnemonic on xmm).
bool uses_avx(const std::string& line) {
  if (line.find("%ymm") != std::string::npos || line.find("%zmm") != std::string::npos) return true;
  const size_t tab = line.find(":\t");
  if (tab == std::string::npos || line.find("%xmm") == std::string::npos) return false;
  return line.compare(tab + 2, 1, "v") == 0;
}

TEST(BaselineIsa, NoAvxInstructionOutsideTheAvx2Files) {
  if (!pelmo::testing::tool_available("objdump")) GTEST_SKIP() << "objdump is not installed";
  // This program is <build>/tests/pelmo_media_tests; the library <build>/src/libpelmo_media.a.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path lib = exe.parent_path().parent_path() / "src" / "libpelmo_media.a";
  ASSERT_TRUE(std::filesystem::exists(lib)) << lib;
  const pelmo::testing::ToolResult r = pelmo::testing::run_tool({"objdump", "-d", "--no-show-raw-insn", lib.string()});
  ASSERT_EQ(r.exit_code, 0);

  std::istringstream lines(r.out);
  std::string line, object;
  int baseline = 0, avx2_objects = 0, avx2_with_ymm = 0;
  bool counted = false;
  while (std::getline(lines, line)) {
    const size_t format = line.find(":     file format ");
    if (format != std::string::npos) {
      object = line.substr(0, format);
      counted = false;
      const bool is_avx2 = object.find("_avx2.") != std::string::npos;
      baseline += !is_avx2;
      avx2_objects += is_avx2;
      continue;
    }
    if (!uses_avx(line)) continue;
    if (object.find("_avx2.") != std::string::npos) {
      avx2_with_ymm += !counted;
      counted = true;
      continue;
    }
    ADD_FAILURE() << object << ": " << line;
  }
  EXPECT_GT(baseline, 5);
  EXPECT_EQ(avx2_with_ymm, avx2_objects);  // the check does see AVX where it is
  EXPECT_GE(avx2_objects, 4);
}

}  // namespace
