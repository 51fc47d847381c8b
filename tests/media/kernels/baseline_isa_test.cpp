// The media library outside its *_avx2 files must run on any x86-64 processor: no AVX
// instruction (VEX-encoded, or on ymm/zmm registers) may appear in its baseline objects.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <regex>
#include <sstream>

#include "fixtures/run_tool.h"

namespace {

TEST(BaselineIsa, NoAvxInstructionOutsideTheAvx2Files) {
  if (!pelmo::testing::tool_available("objdump")) GTEST_SKIP() << "objdump is not installed";
  // This program is <build>/tests/pelmo_media_tests; the library <build>/src/libpelmo_media.a.
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe");
  const std::filesystem::path lib = exe.parent_path().parent_path() / "src" / "libpelmo_media.a";
  ASSERT_TRUE(std::filesystem::exists(lib)) << lib;
  const pelmo::testing::ToolResult r = pelmo::testing::run_tool({"objdump", "-d", "--no-show-raw-insn", lib.string()});
  ASSERT_EQ(r.exit_code, 0);

  const std::regex member(R"(^(\S+\.o):\s+file format)");
  const std::regex avx(R"(%[yz]mm\d|^\s*[0-9a-f]+:\s+v\w+\s.*%xmm)");
  std::istringstream lines(r.out);
  std::string line, object;
  int baseline = 0, avx2_objects = 0, avx2_with_ymm = 0;
  bool counted = false;
  while (std::getline(lines, line)) {
    std::smatch m;
    if (std::regex_search(line, m, member)) {
      object = m[1];
      counted = false;
      const bool is_avx2 = object.find("_avx2.") != std::string::npos;
      baseline += !is_avx2;
      avx2_objects += is_avx2;
      continue;
    }
    if (!std::regex_search(line, avx)) continue;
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
