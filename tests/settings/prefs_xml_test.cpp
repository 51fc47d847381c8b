/*
 * Checks the preferences XML code from both sides: the writer's exact text and escaping, and the
 * reader's element callbacks, results and refusals. One test joins the two by feeding the writer's
 * output straight to the reader. Reader tests collect what the callback sees, so they also prove
 * which elements were never reported.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <stdexcept>

#include "fixtures/temp_dir.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

namespace {

// Each level indents by one tab, an element without children closes itself, and no newline follows
// the root's end tag.
TEST(PrefsXmlWriter, LayoutIsExact) {
  PrefsXmlWriter w;
  w.start_document();
  w.start_element("root");
  w.start_element("params");
  w.write_attribute("k", "a");
  w.write_attribute("v", "YES");
  w.end_element();
  w.start_element("group");
  w.start_element("item");
  w.end_element();
  w.end_element();
  w.end_element();
  EXPECT_EQ(w.text(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n<root>\n\t<params k=\"a\" v=\"YES\" />\n"
            "\t<group>\n\t\t<item />\n\t</group>\n</root>");
}

// Each byte that is not part of valid UTF-8 becomes its own U+FFFD. In "bad\xFF\xC3(" that gives
// two, one for FF and one for C3, which lacks its continuation byte, while "(" survives. The
// explicit length of 12 keeps the text after the embedded NUL in the input.
TEST(PrefsXmlWriter, EscapesAttributeValues) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a<b&c>d\"e'f", "a&lt;b&amp;c&gt;d&quot;e'f"},
      {"tab\tlf\ncr\r", "tab&#9;lf&#10;cr&#13;"},
      {std::string("bell\x07nul\0end", 12), "bellnulend"},
      {"\xEF\xBF\xBE\xEF\xBF\xBFok", "ok"},  // U+FFFE, U+FFFF
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xAC"},
      {"bad\xFF\xC3(", "bad\xEF\xBF\xBD\xEF\xBF\xBD("},          // not UTF-8
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
  };
  for (const Case& c : cases) EXPECT_EQ(prefs_xml_escape_attribute(c.in), c.out) << c.in;
}

// Whatever goes into an attribute comes back from the reader as it was (less the
// characters XML cannot hold).
TEST(PrefsXmlWriter, ValuesReadBackUnchanged) {
  // An XML parser turns raw tabs and line ends in an attribute into spaces, so the second value
  // only survives if the writer used character references.
  const std::string values[] = {"/home/a b/<x>&\"y\"/'z'", "line1\nline2\r\n\tend",
                                "  two  blanks  ", "caf\xC3\xA9", ""};
  for (const std::string& v : values) {
    PrefsXmlWriter w;
    w.start_document();
    w.start_element("root");
    w.write_attribute("v", v);
    w.end_element();
    // The marker tells a missing attribute from the empty value at the end of the list.
    std::string got = "(none)";
    const auto r = prefs_xml_read_text(w.text(), [&](const std::string&, const XmlAttributes& a) {
      if (const std::string* p = a.find("v")) got = *p;
    });
    EXPECT_EQ(r, PrefsXmlReadResult::kDone);
    EXPECT_EQ(got, v);
  }
}

TEST(PrefsXmlReader, StopsAtTheFirstError) {
  // The quote opened in c never closes, so its start tag is incomplete and c is not reported,
  // though the elements before it already were.
  const std::string text = "<root><a n=\"1\"/><b/><c x=\"unclosed/><d/></root>";
  std::vector<std::string> seen;
  const auto r = prefs_xml_read_text(
      text, [&](const std::string& name, const XmlAttributes&) { seen.push_back(name); });
  EXPECT_EQ(r, PrefsXmlReadResult::kStoppedAtError);
  EXPECT_EQ(seen, (std::vector<std::string>{"root", "a", "b"}));
}

TEST(PrefsXmlReader, HandlerExceptionsReachTheCaller) {
  int calls = 0;
  EXPECT_THROW(prefs_xml_read_text("<root><a/><b/></root>",
                                   [&](const std::string& name, const XmlAttributes&) {
                                     ++calls;
                                     if (name == "a") throw std::runtime_error("stop");
                                   }),
               std::runtime_error);
  EXPECT_EQ(calls, 2);
}

TEST(PrefsXmlReader, EntityExpansionIsBounded) {
  // A "billion laughs" document must be refused, not expanded.
  std::string doc = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  // Each level repeats the one before ten times: e1 holds 100 characters, e2 1000, and e9 would
  // hold ten thousand million.
  for (int i = 1; i < 10; ++i) {
    const std::string prev = "&e" + std::to_string(i - 1) + ";";
    doc += "<!ENTITY e" + std::to_string(i) + " \"";
    for (int k = 0; k < 10; ++k) doc += i == 1 ? std::string("&a;") : prev;
    doc += "\">";
  }
  doc += "]><r v=\"&e9;\"/>";
  bool saw = false;
  const auto r =
      prefs_xml_read_text(doc, [&](const std::string&, const XmlAttributes&) { saw = true; });
  EXPECT_EQ(r, PrefsXmlReadResult::kStoppedAtError);
  EXPECT_FALSE(saw);
}

TEST(PrefsXmlReader, ReadsOnlyRegularFiles) {
  pelmo::testing::TempDir tmp;
  const auto ignore = [](const std::string&, const XmlAttributes&) {};
  EXPECT_EQ(prefs_xml_read_file(tmp.file("missing.xml"), ignore), PrefsXmlReadResult::kNotAFile);
  EXPECT_EQ(prefs_xml_read_file(tmp.path().string(), ignore), PrefsXmlReadResult::kNotAFile);
  // A FIFO with no writer would block a plain open forever.
  ASSERT_EQ(mkfifo(tmp.file("fifo").c_str(), 0600), 0);
  EXPECT_EQ(prefs_xml_read_file(tmp.file("fifo"), ignore), PrefsXmlReadResult::kNotAFile);
}

TEST(XmlAttributes, DescriptionListsAllInOrder) {
  const XmlAttributes a{{"k", "x"}, {"r", "10"}};
  EXPECT_EQ(a.description(), "{k=\"x\", r=\"10\"}");
  EXPECT_EQ(XmlAttributes{}.description(), "{}");
}

}  // namespace
