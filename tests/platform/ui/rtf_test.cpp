/*
 * Checks the markup that rtf_from_runs builds from styled text runs and the file that
 * write_rtf_file makes of it. The earlier tests look for exact pieces of markup in the returned
 * string and need no outside program. The last one writes the same sample runs in colour and in
 * black, converts both files to PDF with soffice and measures the text, fonts, sizes and pixels of
 * the pages. A size or colour asserted as markup is thus also checked as it shows on a page.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

#include "fixtures/run_tool.h"
#include "fixtures/temp_dir.h"
#include "platform/ui/rtf_writer.h"

namespace pelmo::ui {
namespace {

// The second and third runs share font, size and colour, and only the first and third end in a
// newline, so these four runs make three lines and need three colours. The vector is static, so
// the returned reference stays valid.
const std::vector<TextRun>& sample_runs() {
  static const std::vector<TextRun> runs = {
      {"Line one\n", "Roboto-Regular", 14, {1, 1, 1, 1}},
      {"Été Ωμέγα {x}\\", "Roboto-Bold", 12, Color::rgb255(255, 0, 0)},
      {" tail\n", "Roboto-Bold", 12, Color::rgb255(255, 0, 0)},
      {"LARGE", "Roboto-LightItalic", 30, Color::rgb255(0, 0, 255)},
  };
  return runs;
}

bool has(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

TEST(RtfWriter, RunsKeepFontSizeColourLineBreaksAndUnicode) {
  const std::string rtf = rtf_from_runs(sample_runs(), false);
  // Searching backwards from position 0 can match only at the very start, so this is a prefix
  // test.
  EXPECT_EQ(rtf.rfind("{\\rtf1\\ansi", 0), 0u);
  // Regular and Bold share the family Roboto and so one entry; weight and slant are written in
  // each run as \b and \i. Roboto Light is a family of its own and becomes \f1.
  EXPECT_TRUE(has(rtf, "{\\f0\\fnil\\fcharset0 Roboto;}{\\f1\\fnil\\fcharset0 Roboto Light;}"))
      << rtf;
  // The semicolon right after \colortbl closes an empty entry 0, so the first listed colour is
  // \cf1. The two red runs share one entry.
  EXPECT_TRUE(has(
      rtf,
      "{\\colortbl;\\red255\\green255\\blue255;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"));
  // \fs counts half points: 14 points give \fs28, 12 give \fs24 and 30 give \fs60.
  EXPECT_TRUE(has(rtf, "{\\f0\\fs28\\cf1 Line one\\par\n}"));
  // É is U+00C9, Ω U+03A9; braces and backslashes are escaped.
  EXPECT_TRUE(has(rtf, "{\\f0\\fs24\\cf2\\b \\u201?t\\u233? \\u937?"));
  // The first two backslashes at the end are the escaped one from the text; the brace after them
  // closes the run's group.
  EXPECT_TRUE(has(rtf, " \\{x\\}\\\\}"));
  EXPECT_TRUE(has(rtf, "{\\f1\\fs60\\cf3\\i LARGE}"));
  EXPECT_EQ(rtf.back(), '\n');
  // Escaped braces are counted too, but the sample text holds one of each, so equal counts still
  // show that the groups balance.
  EXPECT_EQ(std::count(rtf.begin(), rtf.end(), '{'), std::count(rtf.begin(), rtf.end(), '}'));
}

TEST(RtfWriter, ForceBlackLeavesOnlyBlackInTheColourTable) {
  const std::string rtf = rtf_from_runs(sample_runs(), true);
  EXPECT_TRUE(has(rtf, "{\\colortbl;\\red0\\green0\\blue0;}"));
  // With a single colour in the table, \cf2 would refer to an entry that does not exist.
  EXPECT_FALSE(has(rtf, "\\cf2"));
  EXPECT_FALSE(has(rtf, "\\red255"));
}

TEST(RtfWriter, AstralAndDamagedTextStaysWellFormed) {
  struct Case {
    std::string text, expected;
  } cases[] = {
      {"\xF0\x9F\x98\x80", "\\u-10179?\\u-8704?"},  // U+1F600 as a surrogate pair
      // U+FFFD for what is not UTF-8, as the signed number \u takes
      {"a\xC3", "a\\u-3?"},                    // truncated sequence
      {"\xC0\xAF", "\\u-3?\\u-3?"},            // overlong "/"
      {"\xED\xA0\x80", "\\u-3?\\u-3?\\u-3?"},  // a lone surrogate
      {"x\r\ny\rz\tq\x01", "x\\par\ny\\par\nz\\tab q"},
  };
  for (const Case& c : cases) {
    // The match reaches from \cf1 to the group's closing brace, so any extra output, say for the
    // dropped 0x01, makes it fail.
    const std::string rtf = rtf_from_runs({{c.text, "Roboto-Regular", 12, {}}}, true);
    EXPECT_TRUE(has(rtf, "\\cf1 " + c.expected + "}")) << rtf;
  }
  // No runs, an odd font name, a size that is not a number: still a valid document.
  EXPECT_TRUE(has(rtf_from_runs({}, true), "Helvetica;"));
  // A semicolon ends a font entry and a brace opens a group, so both have to leave the name. The
  // size that is not a number falls back to 12 points, seen below as \fs24.
  const std::string odd = rtf_from_runs({{"t", "My;Font{", NAN, {}}}, true);
  EXPECT_TRUE(has(odd, " MyFont;}")) << odd;
  EXPECT_TRUE(has(odd, "\\fs24"));
}

TEST(RtfWriter, WritesTheFileAtomically) {
  testing::TempDir dir;
  std::string error;
  const std::string path = dir.file("report.rtf");
  ASSERT_TRUE(write_rtf_file(path, sample_runs(), true, &error)) << error;
  // Binary mode keeps line endings as they are on disk, so the comparison is byte for byte.
  std::ifstream in(path, std::ios::binary);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), rtf_from_runs(sample_runs(), true));
  // The directory "missing" was never created, so writing has to fail, with the reason left in
  // error.
  EXPECT_FALSE(write_rtf_file(dir.file("missing/report.rtf"), sample_runs(), true, &error));
  EXPECT_FALSE(error.empty());
}

// ---- the document as a word processor reads it (where LibreOffice is installed)

struct Picture {
  // Three bytes per pixel, row after row. A picture that could not be read has width 0, which the
  // callers test before counting pixels.
  int width = 0, height = 0;
  std::vector<unsigned char> rgb;
};

Picture read_ppm(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string magic;
  Picture p;
  int maxval = 0;
  in >> magic >> p.width >> p.height >> maxval;
  // One whitespace byte parts the header from the pixels and >> leaves it unread; without this
  // every channel would be shifted by one byte.
  in.get();
  if (magic != "P6" || maxval != 255 || p.width <= 0 || p.height <= 0) return {};
  p.rgb.resize(std::size_t(p.width) * std::size_t(p.height) * 3);
  in.read(reinterpret_cast<char*>(p.rgb.data()), std::streamsize(p.rgb.size()));
  return p;
}

// Each channel may be off by up to 39, so the solid inside of a letter counts while strongly
// blended edge pixels do not. An empty picture gives 0.
int count_near(const Picture& p, int r, int g, int b) {
  int n = 0;
  for (std::size_t i = 0; i + 2 < p.rgb.size(); i += 3)
    if (std::abs(p.rgb[i] - r) < 40 && std::abs(p.rgb[i + 1] - g) < 40 &&
        std::abs(p.rgb[i + 2] - b) < 40)
      ++n;
  return n;
}

// Height of the first word box holding `word` in pdftotext's -bbox output.
double word_height(const std::string& html, const std::string& word) {
  const std::size_t at = html.find(">" + word + "</word>");
  if (at == std::string::npos) return 0;
  // The coordinates stand in the opening tag before the word, so the search goes back to that tag
  // and attr reads forward from it. stod stops at the closing quote.
  const std::size_t start = html.rfind("<word", at);
  auto attr = [&](const char* name) {
    const std::size_t k = html.find(std::string(name) + "=\"", start);
    return std::stod(html.substr(k + std::string(name).size() + 2));
  };
  return attr("yMax") - attr("yMin");
}

TEST(RtfWriter, LibreOfficeShowsFontsSizesColoursAndLineBreaks) {
  // GTEST_SKIP returns from the test, so the first missing tool skips all of it.
  for (const char* tool : {"soffice", "pdftoppm", "pdftotext", "pdffonts"})
    if (!testing::tool_available(tool)) GTEST_SKIP() << tool << " is not installed";
  testing::TempDir dir;
  std::string error;
  ASSERT_TRUE(write_rtf_file(dir.file("colour.rtf"), sample_runs(), false, &error));
  ASSERT_TRUE(write_rtf_file(dir.file("black.rtf"), sample_runs(), true, &error));
  // A profile inside the temporary directory keeps this run apart from the user's own settings and
  // from an soffice already open.
  const auto conv =
      testing::run_tool({"soffice", "-env:UserInstallation=file://" + dir.file("profile"),
                         "--headless", "--convert-to", "pdf", "--outdir", dir.path().string(),
                         dir.file("colour.rtf"), dir.file("black.rtf")});
  ASSERT_EQ(conv.exit_code, 0);

  const std::string text =
      testing::run_tool({"pdftotext", "-layout", dir.file("colour.pdf"), "-"}).out;
  std::istringstream lines(text);
  std::vector<std::string> nonempty;
  // pdftotext ends a page with a form feed, so a line of only spaces and form feeds is not a line
  // of text.
  for (std::string l; std::getline(lines, l);)
    if (l.find_first_not_of(" \f") != std::string::npos) nonempty.push_back(l);
  ASSERT_EQ(nonempty.size(), 3u) << text;
  EXPECT_TRUE(has(nonempty[0], "Line one"));
  EXPECT_TRUE(has(nonempty[1], "Été Ωμέγα {x}\\ tail")) << nonempty[1];
  EXPECT_TRUE(has(nonempty[2], "LARGE"));

  const std::string fonts = testing::run_tool({"pdffonts", dir.file("colour.pdf")}).out;
  for (const char* face : {"Roboto-Regular", "Roboto-Bold", "Roboto-LightItalic"})
    EXPECT_TRUE(has(fonts, face)) << fonts;

  testing::run_tool({"pdftotext", "-bbox", dir.file("colour.pdf"), dir.file("boxes.html")});
  std::ifstream in(dir.file("boxes.html"));
  std::stringstream html;
  html << in.rdbuf();
  // Word boxes are taller than the point size, so the ratio of two boxes is compared: 30 / 14 is
  // about 2.14.
  const double h14 = word_height(html.str(), "Line"), h30 = word_height(html.str(), "LARGE");
  ASSERT_GT(h14, 0);
  EXPECT_NEAR(h30 / h14, 30.0 / 14.0, 0.15);

  // -singlefile leaves the page number out of the output name, which makes it colour.ppm. At 72
  // dpi one pixel is one point.
  testing::run_tool(
      {"pdftoppm", "-r", "72", "-singlefile", dir.file("colour.pdf"), dir.file("colour")});
  testing::run_tool(
      {"pdftoppm", "-r", "72", "-singlefile", dir.file("black.pdf"), dir.file("black")});
  const Picture colour = read_ppm(dir.file("colour.ppm")), black = read_ppm(dir.file("black.ppm"));
  ASSERT_GT(colour.width, 0);
  ASSERT_GT(black.width, 0);
  EXPECT_GT(count_near(colour, 255, 0, 0), 20);
  EXPECT_GT(count_near(colour, 0, 0, 255), 20);
  EXPECT_EQ(count_near(black, 255, 0, 0), 0);
  EXPECT_EQ(count_near(black, 0, 0, 255), 0);
  // Black ink must be present, or a blank page would pass the two zero counts above.
  EXPECT_GT(count_near(black, 0, 0, 0), 50);
}

}  // namespace
}  // namespace pelmo::ui
