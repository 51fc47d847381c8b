// The streaming XML writer of the preferences file. Its layout is fixed byte for byte:
// the declaration `<?xml version="1.0" encoding="UTF-8" ?>`, one element per line
// indented by one TAB per level, empty elements closed by " />", LF line ends and
// no line end after the last line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class PrefsXmlWriter {
 public:
  void start_document();
  void start_element(std::string_view name);
  // Only while the start tag of the current element is still open.
  void write_attribute(std::string_view name, std::string_view value);
  void end_element();

  // The text written so far.
  const std::string& text() const { return out_; }

 private:
  void new_line();

  std::string out_;
  std::vector<std::string> open_;  // names of the open elements
  bool tag_open_ = false;          // "<name attrs" written, not yet closed
};

// Attribute value text: & < > and " as entities; TAB, LF and CR as character
// references so they read back unchanged (a parser turns literal ones into blanks);
// other control characters and U+FFFE, U+FFFF left out; bytes that are not UTF-8
// become U+FFFD, so the file always stays well-formed.
std::string prefs_xml_escape_attribute(std::string_view value);
