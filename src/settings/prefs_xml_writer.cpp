/*
 * Builds an XML document in one string. The stack of open names gives both the indentation and the
 * name for a closing tag, while tag_open_ tells whether the last start tag still lacks its end. An
 * element's attributes must be written before its first child. Values are escaped on the way in,
 * but element and attribute names are copied as given.
 */
#include "settings/prefs_xml_writer.h"

#include <cstdint>

void PrefsXmlWriter::new_line() {
  if (!out_.empty()) out_.push_back('\n');
  out_.append(open_.size(), '\t');
}

void PrefsXmlWriter::start_document() {
  out_.append("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>");
}

void PrefsXmlWriter::start_element(std::string_view name) {
  // A child ends the start tag of its parent, which has to happen before the line break.
  if (tag_open_) out_.push_back('>');
  new_line();
  out_.push_back('<');
  out_.append(name);
  // Pushed after new_line, so the root gets no TAB and its child gets one.
  open_.emplace_back(name);
  tag_open_ = true;
}

void PrefsXmlWriter::write_attribute(std::string_view name, std::string_view value) {
  if (!tag_open_) return;
  out_.push_back(' ');
  out_.append(name);
  out_.append("=\"");
  out_.append(prefs_xml_escape_attribute(value));
  out_.push_back('"');
}

void PrefsXmlWriter::end_element() {
  if (open_.empty()) return;
  if (tag_open_) {
    out_.append(" />");
    // Clearing the flag makes the parent take the long closing form below.
    tag_open_ = false;
    open_.pop_back();
    return;
  }
  std::string name = std::move(open_.back());
  // Popped before new_line, so the closing tag lines up with its start tag.
  open_.pop_back();
  new_line();
  out_.append("</");
  out_.append(name);
  out_.push_back('>');
}

namespace {

// Length of the well-formed UTF-8 sequence at s[i] and its code point, or 0.
size_t utf8_sequence(std::string_view s, size_t i, uint32_t* cp) {
  const auto byte = [&](size_t k) { return static_cast<uint8_t>(s[k]); };
  const uint8_t b0 = byte(i);
  size_t len;
  uint32_t min;
  if (b0 < 0x80) {
    *cp = b0;
    return 1;
  } else if (b0 >= 0xC2 && b0 <= 0xDF) {
    len = 2, min = 0x80, *cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    len = 3, min = 0x800, *cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    len = 4, min = 0x10000, *cp = b0 & 0x07;
  } else {
    return 0;
  }
  if (len > s.size() - i) return 0;
  for (size_t k = 1; k < len; ++k) {
    const uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) return 0;
    *cp = (*cp << 6) | (b & 0x3F);
  }
  // min refuses overlong forms: E0 80 80 decodes to 0, below the 0x800 that needs three bytes.
  // Surrogates are refused too.
  if (*cp < min || *cp > 0x10FFFF || (*cp >= 0xD800 && *cp <= 0xDFFF)) return 0;
  return len;
}

// The characters written as entities or character references.
const char* entity_for(uint32_t cp) {
  static const struct {
    uint32_t cp;
    const char* text;
  } kEntities[] = {{'&', "&amp;"}, {'<', "&lt;"},   {'>', "&gt;"},  {'"', "&quot;"},
                   {'\t', "&#9;"}, {'\n', "&#10;"}, {'\r', "&#13;"}};
  for (const auto& e : kEntities) {
    if (e.cp == cp) return e.text;
  }
  return nullptr;
}

}  // namespace

std::string prefs_xml_escape_attribute(std::string_view value) {
  std::string out;
  out.reserve(value.size());
  size_t i = 0;
  while (i < value.size()) {
    uint32_t cp = 0;
    const size_t len = utf8_sequence(value, i, &cp);
    if (len == 0) {
      out.append("\xEF\xBF\xBD");  // U+FFFD for a byte that starts no valid sequence
      // Only one byte is skipped and the rest is examined again: E2 82 41 gives two U+FFFD and
      // then "A".
      ++i;
      continue;
    }
    // Entities come first, because TAB, LF and CR are below 0x20 and would be dropped by the next
    // test.
    if (const char* entity = entity_for(cp)) {
      out.append(entity);
    } else if (cp >= 0x20 && cp != 0xFFFE && cp != 0xFFFF) {
      out.append(value.substr(i, len));
    }
    i += len;
  }
  return out;
}
