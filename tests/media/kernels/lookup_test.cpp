// Kernel lookups against the documented tables, and the format mappings.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <stdexcept>
#include <tuple>

#include "kernel_test_util.h"
#include "media/kernels/kernel_list.h"

namespace kernel_test {
namespace {

// The plain conversion table as documented: sources, then "destinations: kernel (AVX2 build)".
struct PlainRow {
  // Comma-separated format numbers that share all entries of the row, such as "34,36".
  const char* sources;
  // Entries are separated by semicolons. Without a name in parentheses, the same kernel is
  // expected whether or not AVX2 is requested.
  const char* entries;
};

// The names are spelled out because the X formats follow no simple pattern: 6 to 4 uses an rgbx16
// kernel in the scalar case but an rgba16 one with AVX2, whereas 6 to 1 stays with rgbx16 in both.
// A pair that is not listed, such as 5 to 6, is expected to have no plain kernel, so adding or
// removing a kernel means editing this table.
const PlainRow kPlainRows[] = {
    {"0", "1, 4: pix_conv_packed_argb8_to_packed_rgba8; 5, 6: pix_conv_packed_argb8_to_packed_rgba16; 7, 8: pix_conv_packed_argb8_to_packed_rgba32f; 9: pix_conv_packed_argb8_to_planar_rgb8; 10: pix_conv_packed_argb8_to_planar_rgba8; 13: pix_conv_packed_argb8_to_planar_rgb16; 14: pix_conv_packed_argb8_to_planar_rgba16; 15: pix_conv_packed_argb8_to_planar_rgb32f; 16: pix_conv_packed_argb8_to_planar_rgba32f"},
    {"1", "0: pix_conv_packed_rgba8_to_packed_argb8; 2: pix_conv_packed_rgba8_to_packed_rgb8; 3: pix_conv_packed_rgba8_to_packed_bgr8; 5, 6: pix_conv_packed_rgba8_to_packed_rgba16 (pix_conv_packed_rgba8_to_packed_rgba16_avx2); 7, 8: pix_conv_packed_rgba8_to_packed_rgba32f (pix_conv_packed_rgba8_to_packed_rgba32f_avx2); 9: pix_conv_packed_rgba8_to_planar_rgb8; 10: pix_conv_packed_rgba8_to_planar_rgba8; 13: pix_conv_packed_rgba8_to_planar_rgb16; 14: pix_conv_packed_rgba8_to_planar_rgba16; 15: pix_conv_packed_rgba8_to_planar_rgb32f; 16: pix_conv_packed_rgba8_to_planar_rgba32f"},
    {"2", "1, 4: pix_conv_packed_rgb8_to_packed_rgba8; 5, 6: pix_conv_packed_rgb8_to_packed_rgba16; 7, 8: pix_conv_packed_rgb8_to_packed_rgba32f; 9: pix_conv_packed_rgb8_to_planar_rgb8; 10: pix_conv_packed_rgb8_to_planar_rgba8; 13: pix_conv_packed_rgb8_to_planar_rgb16; 14: pix_conv_packed_rgb8_to_planar_rgba16; 15: pix_conv_packed_rgb8_to_planar_rgb32f; 16: pix_conv_packed_rgb8_to_planar_rgba32f"},
    {"3", "1, 4: pix_conv_packed_bgr8_to_packed_rgba8; 5, 6: pix_conv_packed_bgr8_to_packed_rgba16; 7, 8: pix_conv_packed_bgr8_to_packed_rgba32f; 9: pix_conv_packed_bgr8_to_planar_rgb8; 10: pix_conv_packed_bgr8_to_planar_rgba8; 13: pix_conv_packed_bgr8_to_planar_rgb16; 14: pix_conv_packed_bgr8_to_planar_rgba16; 15: pix_conv_packed_bgr8_to_planar_rgb32f; 16: pix_conv_packed_bgr8_to_planar_rgba32f"},
    {"4", "0: pix_conv_packed_rgbx8_to_packed_argb8; 1: pix_conv_packed_rgbx8_to_packed_rgba8; 2: pix_conv_packed_rgba8_to_packed_rgb8; 3: pix_conv_packed_rgba8_to_packed_bgr8; 5: pix_conv_packed_rgbx8_to_packed_rgba16 (pix_conv_packed_rgbx8_to_packed_rgba16_avx2); 6: pix_conv_packed_rgba8_to_packed_rgba16 (pix_conv_packed_rgba8_to_packed_rgba16_avx2); 7: pix_conv_packed_rgbx8_to_packed_rgba32f (pix_conv_packed_rgbx8_to_packed_rgba32f_avx2); 8: pix_conv_packed_rgba8_to_packed_rgba32f (pix_conv_packed_rgba8_to_packed_rgba32f_avx2); 9: pix_conv_packed_rgba8_to_planar_rgb8; 10: pix_conv_packed_rgbx8_to_planar_rgba8; 13: pix_conv_packed_rgba8_to_planar_rgb16; 14: pix_conv_packed_rgbx8_to_planar_rgba16; 15: pix_conv_packed_rgba8_to_planar_rgb32f; 16: pix_conv_packed_rgbx8_to_planar_rgba32f"},
    {"5", "1, 4: pix_conv_packed_rgba16_to_packed_rgba8 (pix_conv_packed_rgba16_to_packed_rgba8_avx2); 7, 8: pix_conv_packed_rgba16_to_packed_rgba32f (pix_conv_packed_rgba16_to_packed_rgba32f_avx2); 9: pix_conv_packed_rgba16_to_planar_rgb8; 10: pix_conv_packed_rgba16_to_planar_rgba8; 13: pix_conv_packed_rgba16_to_planar_rgb16; 14: pix_conv_packed_rgba16_to_planar_rgba16; 15: pix_conv_packed_rgba16_to_planar_rgb32f; 16: pix_conv_packed_rgba16_to_planar_rgba32f"},
    {"6", "1: pix_conv_packed_rgbx16_to_packed_rgba8 (pix_conv_packed_rgbx16_to_packed_rgba8_avx2); 4: pix_conv_packed_rgbx16_to_packed_rgba8 (pix_conv_packed_rgba16_to_packed_rgba8_avx2); 5: pix_conv_packed_rgbx16_to_packed_rgba16; 7: pix_conv_packed_rgbx16_to_packed_rgba32f (pix_conv_packed_rgbx16_to_packed_rgba32f_avx2); 8: pix_conv_packed_rgbx16_to_packed_rgba32f (pix_conv_packed_rgba16_to_packed_rgba32f_avx2); 9: pix_conv_packed_rgba16_to_planar_rgb8; 10: pix_conv_packed_rgbx16_to_planar_rgba8; 13: pix_conv_packed_rgba16_to_planar_rgb16; 14: pix_conv_packed_rgbx16_to_planar_rgba16; 15: pix_conv_packed_rgba16_to_planar_rgb32f; 16: pix_conv_packed_rgbx16_to_planar_rgba32f"},
    {"7", "1, 4: pix_conv_packed_rgba32f_to_packed_rgba8 (pix_conv_packed_rgba32f_to_packed_rgba8_avx2); 5, 6: pix_conv_packed_rgba32f_to_packed_rgba16 (pix_conv_packed_rgba32f_to_packed_rgba16_avx2); 9: pix_conv_packed_rgba32f_to_planar_rgb8; 10: pix_conv_packed_rgba32f_to_planar_rgba8; 13: pix_conv_packed_rgba32f_to_planar_rgb16; 14: pix_conv_packed_rgba32f_to_planar_rgba16; 15: pix_conv_packed_rgba32f_to_planar_rgb32f; 16: pix_conv_packed_rgba32f_to_planar_rgba32f"},
    {"8", "1: pix_conv_packed_rgbx32f_to_packed_rgba8 (pix_conv_packed_rgbx32f_to_packed_rgba8_avx2); 4: pix_conv_packed_rgbx32f_to_packed_rgba8 (pix_conv_packed_rgba32f_to_packed_rgba8_avx2); 5: pix_conv_packed_rgbx32f_to_packed_rgba16 (pix_conv_packed_rgbx32f_to_packed_rgba16_avx2); 6: pix_conv_packed_rgbx32f_to_packed_rgba16 (pix_conv_packed_rgba32f_to_packed_rgba16_avx2); 7: pix_conv_packed_rgbx32f_to_packed_rgba32f; 9: pix_conv_packed_rgba32f_to_planar_rgb8; 10: pix_conv_packed_rgbx32f_to_planar_rgba8; 13: pix_conv_packed_rgba32f_to_planar_rgb16; 14: pix_conv_packed_rgbx32f_to_planar_rgba16; 15: pix_conv_packed_rgba32f_to_planar_rgb32f; 16: pix_conv_packed_rgbx32f_to_planar_rgba32f"},
    {"9", "0: pix_conv_planar_rgb8_to_packed_argb8; 1, 4: pix_conv_planar_rgb8_to_packed_rgba8; 2: pix_conv_planar_rgb8_to_packed_rgb8; 3: pix_conv_planar_rgb8_to_packed_bgr8; 5, 6: pix_conv_planar_rgb8_to_packed_rgba16; 7, 8: pix_conv_planar_rgb8_to_packed_rgba32f"},
    {"10", "0: pix_conv_planar_rgba8_to_packed_argb8; 1, 4: pix_conv_planar_rgba8_to_packed_rgba8; 2: pix_conv_planar_rgba8_to_packed_rgb8; 3: pix_conv_planar_rgba8_to_packed_bgr8; 5, 6: pix_conv_planar_rgba8_to_packed_rgba16; 7, 8: pix_conv_planar_rgba8_to_packed_rgba32f"},
    {"13", "1, 4: pix_conv_planar_rgb16_to_packed_rgba8; 5, 6: pix_conv_planar_rgb16_to_packed_rgba16; 7, 8: pix_conv_planar_rgb16_to_packed_rgba32f"},
    {"14", "1, 4: pix_conv_planar_rgba16_to_packed_rgba8; 5, 6: pix_conv_planar_rgba16_to_packed_rgba16; 7, 8: pix_conv_planar_rgba16_to_packed_rgba32f"},
    {"15", "1, 4: pix_conv_planar_rgb32f_to_packed_rgba8; 5, 6: pix_conv_planar_rgb32f_to_packed_rgba16; 7, 8: pix_conv_planar_rgb32f_to_packed_rgba32f"},
    {"16", "1, 4: pix_conv_planar_rgba32f_to_packed_rgba8; 5, 6: pix_conv_planar_rgba32f_to_packed_rgba16; 7, 8: pix_conv_planar_rgba32f_to_packed_rgba32f"},
    {"23", "34: pix_conv_planar_yuv422_8_to_packed_uyvy"},
    {"28", "34: pix_conv_planar_yuv422_10_to_packed_uyvy"},
    {"31", "34: pix_conv_planar_yuv422_12_to_packed_uyvy"},
    {"34,36", "23: pix_conv_packed_uyvy_to_planar_yuv422_8 (pix_conv_packed_uyvy_to_planar_yuv422_8_avx2); 28: pix_conv_packed_uyvy_to_planar_yuv422_10 (pix_conv_packed_uyvy_to_planar_yuv422_10_avx2); 31: pix_conv_packed_uyvy_to_planar_yuv422_12"},
    {"35", "23: pix_conv_packed_v210_to_planar_yuv422_8; 28: pix_conv_packed_v210_to_planar_yuv422_10"},
};

using Key = std::tuple<PixFmt, PixFmt, int, bool>;  // source, destination, kind, AVX2

// Splits at commas and converts each piece. std::stoul skips leading blanks, so " 5, 6" gives {5,
// 6}, but it throws on a piece without digits, so a malformed table row fails loudly.
std::vector<PixFmt> numbers(const std::string& text) {
  std::vector<PixFmt> out;
  std::stringstream ss(text);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(static_cast<PixFmt>(std::stoul(item)));
  return out;
}

// Strips blanks at both ends and returns an empty string if there is nothing else. The blank after
// each colon would otherwise become part of the kernel name and break every comparison.
std::string trim(const std::string& s) {
  const size_t a = s.find_first_not_of(' ');
  const size_t b = s.find_last_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a, b - a + 1);
}

// Expected kernel names for every (source, destination, kind, AVX2) that has one.
std::map<Key, std::string> expected_table() {
  // Built in layers: the plain table first, then the scalar alpha weighting for both flags, then
  // the AVX2 builds that replace some of it. Lookups that are absent from the map are expected to
  // return no kernel.
  std::map<Key, std::string> t;
  for (const PlainRow& row : kPlainRows) {
    std::stringstream entries(row.entries);
    std::string entry;
    while (std::getline(entries, entry, ';')) {
      // The text before the first colon lists the destinations and the text after it holds the
      // kernel names.
      const size_t colon = entry.find(':');
      const std::vector<PixFmt> dsts = numbers(entry.substr(0, colon));
      std::string names = trim(entry.substr(colon + 1));
      // Both flags start with the full text, which is already right for an entry without
      // parentheses.
      std::string scalar = names, avx2 = names;
      const size_t paren = names.find(" (");
      if (paren != std::string::npos) {
        // In "ab (cd)" the match is at 2 and the length is 7: the scalar name is the first 2
        // characters, and the AVX2 name starts at 4 and has 7 - 2 - 3 = 2 characters, which drops
        // the blank and both parentheses.
        scalar = names.substr(0, paren);
        avx2 = names.substr(paren + 2, names.size() - paren - 3);
      }
      // Each source is crossed with each destination, so the row "34,36" with destination 23
      // yields two pairs, each stored once per flag.
      for (PixFmt s : numbers(row.sources))
        for (PixFmt d : dsts) {
          t[{s, d, 0, false}] = scalar;
          t[{s, d, 0, true}] = avx2;
        }
    }
  }
  // Alpha weighting: 7 sources x 12 destinations, X destinations served by their twin.
  const std::pair<PixFmt, const char*> sources[] = {{0, "packed_argb8"}, {1, "packed_rgba8"}, {5, "packed_rgba16"},
                                                    {7, "packed_rgba32f"}, {10, "planar_rgba8"},
                                                    {14, "planar_rgba16"}, {16, "planar_rgba32f"}};
  // Formats 4, 6 and 8 carry the same names as 1, 5 and 7, so twelve destinations need only nine
  // kernels per source. Seven sources and two kinds make 7 * 9 * 2 = 126 kernels, the number the
  // registry test expects.
  const std::pair<PixFmt, const char*> dests[] = {
      {1, "packed_rgba8"},  {4, "packed_rgba8"},   {5, "packed_rgba16"},  {6, "packed_rgba16"},
      {7, "packed_rgba32f"}, {8, "packed_rgba32f"}, {9, "planar_rgb8"},    {10, "planar_rgba8"},
      {13, "planar_rgb16"}, {14, "planar_rgba16"},  {15, "planar_rgb32f"}, {16, "planar_rgba32f"}};
  // Kind 1 premultiplies and kind 2 un-premultiplies; plain conversions are stored as kind 0.
  for (int kind = 1; kind <= 2; ++kind) {
    const std::string prefix = kind == 1 ? "pix_premult_" : "pix_unpremult_";
    for (const auto& [s, sw] : sources)
      for (const auto& [d, dw] : dests) {
        const std::string name = prefix + sw + "_to_" + dw;
        t[{s, d, kind, false}] = name;
        // The scalar name is also the default with AVX2, so a pair without a vector build is
        // expected to fall back to it.
        t[{s, d, kind, true}] = name;
      }
  }
  // Each tuple is kind, source, destination and name. Kind 1 has no 16-bit row, so premultiplying
  // 5 to 5 keeps the scalar kernel even with AVX2.
  const std::tuple<int, PixFmt, PixFmt, const char*> avx2[] = {
      {1, 1, 1, "pix_premult_packed_rgba8_to_packed_rgba8_avx2"},
      {1, 1, 4, "pix_premult_packed_rgba8_to_packed_rgba8_avx2"},
      {1, 7, 7, "pix_premult_packed_rgba32f_to_packed_rgba32f_avx2"},
      {1, 7, 8, "pix_premult_packed_rgba32f_to_packed_rgba32f_avx2"},
      {2, 1, 1, "pix_unpremult_packed_rgba8_to_packed_rgba8_avx2"},
      {2, 1, 4, "pix_unpremult_packed_rgba8_to_packed_rgba8_avx2"},
      {2, 5, 5, "pix_unpremult_packed_rgba16_to_packed_rgba16_avx2"},
      {2, 5, 6, "pix_unpremult_packed_rgba16_to_packed_rgba16_avx2"},
      {2, 7, 7, "pix_unpremult_packed_rgba32f_to_packed_rgba32f_avx2"},
      {2, 7, 8, "pix_unpremult_packed_rgba32f_to_packed_rgba32f_avx2"},
  };
  // Has to run after the loops above, as it overwrites the scalar names they stored under the same
  // keys.
  for (const auto& [kind, s, d, name] : avx2) t[{s, d, kind, true}] = name;
  return t;
}

// Tries all 42 * 42 format pairs with four kinds and both flags, 14112 lookups in total, so a
// kernel returned for an unlisted pair fails just like a missing one.
TEST(KernelLookup, EveryPairKindAndAvx2FlagChoosesTheDocumentedKernel) {
  const std::map<Key, std::string> want = expected_table();
  for (PixFmt s = 0; s < 42; ++s)
    for (PixFmt d = 0; d < 42; ++d)
      for (uint32_t kind = 0; kind <= 3; ++kind)
        for (bool avx2 : {false, true}) {
          // Kind 3 must choose the same kernel as kind 0, so both share one set of entries in the
          // expected table.
          const int table_kind = kind == 3 ? 0 : static_cast<int>(kind);
          const auto it = want.find({s, d, table_kind, avx2});
          // "none" is also what pix_kernel_name returns for a null pointer, so an absent pair and
          // a null result compare equal.
          const std::string expect = it == want.end() ? "none" : it->second;
          // Preset to a nonzero value, so the check for 0 below proves that the lookup wrote it.
          uint32_t scratch = 77;
          const PixKernel k = pix_conv_lookup(s, d, kind, &scratch, avx2);
          // Comparing names instead of pointers makes a failure say which kernel was chosen.
          ASSERT_EQ(pix_kernel_name(k), expect) << s << " -> " << d << " kind " << kind << " avx2 " << avx2;
          // The scratch size is checked for plain conversions only, and it must be 0 even when no
          // kernel is found.
          if (table_kind == 0) {
            EXPECT_EQ(scratch, 0u);
          }
        }
}

TEST(KernelLookup, DirectLookupsAndTheirScratchSize) {
  uint32_t scratch = 5;
  // Equal formats have no kernel, and the size is still reset to 0.
  EXPECT_EQ(pix_conv_kernel_lookup(1, 1, &scratch, false), nullptr);
  EXPECT_EQ(scratch, 0u);
  // Neither 1 to 4 nor the planar pair 9 to 13 is in the plain table; asking for AVX2 does not
  // change that.
  EXPECT_EQ(pix_conv_kernel_lookup(1, 4, &scratch, true), nullptr);
  EXPECT_EQ(pix_conv_kernel_lookup(9, 13, &scratch, false), nullptr);
  // This pair has no AVX2 build, so the scalar kernel must come back although AVX2 was requested;
  // the next check wants the same of premultiplication.
  EXPECT_EQ(pix_conv_kernel_lookup(8, 7, &scratch, true), pix_kernel("pix_conv_packed_rgbx32f_to_packed_rgba32f"));
  EXPECT_EQ(pix_premult_kernel_lookup(5, 6, true), pix_kernel("pix_premult_packed_rgba16_to_packed_rgba16"));
  // Format 2 is not among the seven weighting sources.
  EXPECT_EQ(pix_premult_kernel_lookup(2, 1, false), nullptr);
  EXPECT_EQ(pix_unpremult_kernel_lookup(0, 9, false), pix_kernel("pix_unpremult_packed_argb8_to_planar_rgb8"));
}

TEST(KernelLookup, EveryNamedKernelIsRegisteredOnce) {
  size_t n = 0;
  const PixKernelEntry* e = pix_kernel_registry(&n);
  std::map<std::string, int> names;
  // Counting by name finds duplicates, which would hide a kernel because the lookup by name
  // returns the first match.
  for (size_t i = 0; i < n; ++i) ++names[e[i].name];
  for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
  // 97 plain, 126 weighting, 3 over black, 8 of 4:2:2, 2 half-size and 23 AVX2 builds.
  EXPECT_EQ(n, 97u + 126u + 3u + 8u + 2u + 23u);
  // The count variable is reused, so each registry call must come before the check of its own
  // count.
  const PlaneKernelEntry* p = plane_kernel_registry(&n);
  EXPECT_EQ(n, 1u + 20u + 8u);
  EXPECT_STREQ(p[0].name, "plane_copy");
  // Only the count matters here; the returned entries are not looked at.
  plane_fill_registry(&n);
  EXPECT_EQ(n, 5u);
}

TEST(FormatMapping, WithoutAlpha) {
  // The first seven pairs change their format, and the rest must come back unchanged. That
  // includes 25 and 26, for which pix_fmt_to_planar throws when alpha is to be dropped, and the
  // number 400, beyond the range of the table test.
  const std::pair<PixFmt, PixFmt> cases[] = {{1, 4}, {7, 8}, {10, 9}, {14, 13}, {16, 15}, {30, 29}, {33, 32},
                                             {0, 0}, {5, 5}, {25, 25}, {26, 26}, {36, 36}, {38, 38}, {39, 39}, {400, 400}};
  for (const auto& [in, out] : cases) EXPECT_EQ(pix_fmt_without_alpha(in), out) << in;
}

TEST(FormatMapping, ToPlanar) {
  struct Case {
    PixFmt fmt;
    // The expected results with the second argument true and false.
    PixFmt keep, drop;
  };
  // Formats 0 and 1 become 10 with alpha kept and 9 without, while 2, 3 and 4 give 9 either way.
  // Planar formats stay as they are unless alpha has to go, as in 10 to 9.
  const Case cases[] = {{0, 10, 9},   {1, 10, 9},   {2, 9, 9},    {3, 9, 9},    {4, 9, 9},    {5, 14, 13},
                        {6, 13, 13},  {7, 16, 15},  {8, 15, 15},  {34, 23, 23}, {35, 28, 28}, {9, 9, 9},
                        {10, 10, 9},  {14, 14, 13}, {30, 30, 29}, {22, 22, 22}, {25, 25, 0}, {21, 21, 21}};
  for (const Case& c : cases) {
    EXPECT_EQ(pix_fmt_to_planar(c.fmt, true), c.keep) << c.fmt;
    // The 0 given for format 25 is only a filler: dropping its alpha throws, which the loop below
    // checks.
    if (c.fmt != 25) {
      EXPECT_EQ(pix_fmt_to_planar(c.fmt, false), c.drop) << c.fmt;
    }
  }
  for (PixFmt f : {25u, 26u}) {
    // Capturing starts before the call because the function prints its message before the
    // exception leaves it.
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        try { pix_fmt_to_planar(f, false); } catch (const std::runtime_error& e) {
          // EXPECT_THROW checks only the type, so the text is compared in this inner handler,
          // which then rethrows for the outer check.
          EXPECT_STREQ(e.what(), "Can't find no alpha planar fmt");
          throw;
        },
        std::runtime_error);
    // The printed line adds the format's name, which the exception text lacks.
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Can't find no alpha planar fmt : ") + pix_fmt_name(f) + "\n");
  }
  // These have no planar counterpart even with alpha kept. The number 1000 shows that an unknown
  // format ends in the same exception and still gets a name to print.
  for (PixFmt f : {36u, 37u, 38u, 39u, 40u, 1000u}) {
    testing::internal::CaptureStdout();
    EXPECT_THROW(
        try { pix_fmt_to_planar(f, true); } catch (const std::runtime_error& e) {
          EXPECT_STREQ(e.what(), "Can't find packed to planar fmt");
          throw;
        },
        std::runtime_error);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              std::string("Can't find packed to planar fmt : ") + pix_fmt_name(f) + "\n");
  }
}

// One call of plane_conv_kernel_assign with the plan it must leave behind and the exact text it
// must print.
struct AssignCase {
  const char* what;
  PixFmt src, dst;
  // The cases use 3 to keep alpha and 0 to ignore it. With 0, formats 14 and 13 count as equal and
  // nothing is assigned; with 3 the same pair is processed and prints warnings.
  uint32_t alpha_conv;
  bool avx2;
  // 1 where converters were assigned, 0 where the depths have no converter, and 7 where the plan
  // was not touched.
  uint8_t plane_step;
  // Only the planes listed here are checked, from plane 0 on.
  std::vector<std::tuple<uint32_t, uint32_t, std::string>> planes;  // width, rows, kernel
  std::string output;
};

TEST(PlaneConvAssign, Table) {
  // The odd size 1921 x 1081 shows how chroma is rounded: (1921 + 1) / 2 = 961 and (1081 + 1) / 2
  // = 541. Entries with 11, 12 and plane_copy are the preset values, so they mean that the plane
  // was left alone, as with the alpha plane of 9 to 14. The grey 12 case asks for AVX2 and must
  // get the scalar converter.
  const AssignCase cases[] = {
      {"420 8 to 10", 22, 27, 0, false, 1,
       {{1921, 1081, "plane_conv_u8_to_u10"}, {961, 541, "plane_conv_u8_to_u10"}, {961, 541, "plane_conv_u8_to_u10"}},
       ""},
      {"420 8 to 10, AVX2", 22, 27, 0, true, 1,
       {{1921, 1081, "plane_conv_u8_to_u10_avx2"},
        {961, 541, "plane_conv_u8_to_u10_avx2"},
        {961, 541, "plane_conv_u8_to_u10_avx2"}},
       ""},
      {"RGBA16 to RGB16 keeping alpha", 14, 13, 3, false, 0, {{0, 0, "none"}, {0, 0, "none"}, {0, 0, "none"}},
       "WARNING ASSIGN PLANE CONV : Plane 16 LE to 16 bits unsupported (is float : 0) (Plane : 0)\n"
       "WARNING ASSIGN PLANE CONV : Plane 16 LE to 16 bits unsupported (is float : 0) (Plane : 1)\n"
       "WARNING ASSIGN PLANE CONV : Plane 16 LE to 16 bits unsupported (is float : 0) (Plane : 2)\n"},
      {"RGBA16 to RGB16 without alpha: equal", 14, 13, 0, false, 7, {{11, 12, "plane_copy"}}, ""},
      {"RGBA8 to RGBA16", 10, 14, 3, false, 1,
       {{1921, 1081, "plane_conv_u8_to_u16"},
        {1921, 1081, "plane_conv_u8_to_u16"},
        {1921, 1081, "plane_conv_u8_to_u16"},
        {1921, 1081, "plane_conv_u8_to_u16"}},
       ""},
      {"RGB8 to RGBA16: alpha plane left", 9, 14, 3, false, 1,
       {{1921, 1081, "plane_conv_u8_to_u16"},
        {1921, 1081, "plane_conv_u8_to_u16"},
        {1921, 1081, "plane_conv_u8_to_u16"},
        {11, 12, "plane_copy"}},
       ""},
      {"YUV444 to RGB8: not compatible", 24, 9, 0, false, 7, {{11, 12, "plane_copy"}}, ""},
      {"RGB32f to RGB16 AVX2", 15, 13, 0, true, 1,
       {{1921, 1081, "plane_conv_f32_to_u16_avx2"},
        {1921, 1081, "plane_conv_f32_to_u16_avx2"},
        {1921, 1081, "plane_conv_f32_to_u16_avx2"}},
       ""},
      {"grey 12 to grey 32f", 19, 21, 0, true, 1, {{1921, 1081, "plane_conv_u12_to_f32"}}, ""},
      {"grey 8 to grey 8 of YUV: not compatible", 17, 22, 0, false, 7, {{11, 12, "plane_copy"}}, ""},
      {"420 to YUVA 422 (laid out 4:2:0), keep alpha", 22, 25, 3, false, 0, {{0, 0, "none"}},
       "WARNING ASSIGN PLANE CONV : Plane 8 to 8 bits unsupported (is float : 0)\n"
       "WARNING ASSIGN PLANE CONV : Plane 8 to 8 bits unsupported (is float : 0)\n"
       "WARNING ASSIGN PLANE CONV : Plane 8 to 8 bits unsupported (is float : 0)\n"},
      {"grey 32f to grey 10", 21, 18, 0, false, 1, {{1921, 1081, "plane_conv_f32_to_u10"}}, ""},
      {"grey 10 to grey 32f", 18, 21, 0, false, 1, {{1921, 1081, "plane_conv_u10_to_f32"}}, ""},
      {"unknown ids", 39, 40, 0, false, 7, {{11, 12, "plane_copy"}}, ""},
  };
  for (const AssignCase& c : cases) {
    // A fresh plan for each case, so nothing carries over from the one before.
    PlaneConvPlan plan;
    plan.alpha_conv = c.alpha_conv;
    plan.src_width = 1921;
    plan.src_height = 1081;
    // A plan that must stay as it was where nothing is assigned.
    plan.plane_step = 7;
    // Width 11, height 12 and plane_copy differ from what a real assignment gives in these cases,
    // so an overwritten plane is told apart from an untouched one. Cleared planes read 0, 0 and
    // "none" instead.
    for (int i = 0; i < 4; ++i) plan.row_width[i] = 11, plan.row_count[i] = 12, plan.kernel[i] = plane_copy;
    testing::internal::CaptureStdout();
    plane_conv_kernel_assign(plan, c.src, c.dst, c.avx2);
    // Compared in full, so an unexpected warning fails as well; most cases must print nothing.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.output) << c.what;
    EXPECT_EQ(plan.plane_step, c.plane_step) << c.what;
    for (size_t i = 0; i < c.planes.size(); ++i) {
      EXPECT_EQ(plan.row_width[i], std::get<0>(c.planes[i])) << c.what << " plane " << i;
      EXPECT_EQ(plan.row_count[i], std::get<1>(c.planes[i])) << c.what << " plane " << i;
      // A null kernel appears as "none", so cleared and assigned planes go through the same check.
      EXPECT_EQ(plane_kernel_name(plan.kernel[i]), std::get<2>(c.planes[i])) << c.what << " plane " << i;
    }
  }
}

TEST(PlaneConvAssign, WarningsOfEachSourceDepth) {
  // Equal depths have no converter: YUV 444 to YUVA 444 and RGB 32f to RGBA 32f, alpha kept.
  const std::tuple<PixFmt, PixFmt, std::string> warn[] = {
      {29, 30, "WARNING ASSIGN PLANE CONV : Plane 10 LE to 10 bits unsupported (is float : 0)\n"},
      {32, 33, "WARNING ASSIGN PLANE CONV : Plane 12 LE to 12 bits unsupported (is float : 0)\n"},
      {15, 16, "WARNING : Plane 32f LE to 32 bits unsupported (is float : 1) (Plane : 0)\n"},
  };
  for (const auto& [s, d, line] : warn) {
    PlaneConvPlan plan;
    plan.alpha_conv = 3;
    // The size plays no part in the warnings, so a small one will do.
    plan.src_width = plan.src_height = 4;
    testing::internal::CaptureStdout();
    plane_conv_kernel_assign(plan, s, d, false);
    const std::string out = testing::internal::GetCapturedStdout();
    // Only the beginning is compared, because further planes may print warnings of their own after
    // the first.
    EXPECT_EQ(out.substr(0, line.size()), line) << s << " -> " << d;
    // A failed assignment still changes the plan: the step becomes 0 and the first kernel is null,
    // so a caller can tell that nothing can be run.
    EXPECT_EQ(plan.plane_step, 0);
    EXPECT_EQ(plan.kernel[0], nullptr);
  }
}

}  // namespace
}  // namespace kernel_test
