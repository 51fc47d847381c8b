/*
 * Turns styled text runs into one RTF string and can write that string to a file. A first pass
 * over the runs splits each font name into a family with bold and italic flags and gathers
 * families and colours into tables without duplicates. The header is built from those tables, and
 * a second pass writes each run as a group that refers to them by index. The tables must be
 * complete before any output, because RTF declares fonts and colours ahead of the text. The text
 * itself goes through a UTF-8 decoder and comes out as ASCII.
 */
#include "platform/ui/rtf_writer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>

#include "platform/base/file_write.h"

namespace pelmo::ui {
namespace {

struct FontFace {
  std::string family;
  bool bold = false;
  bool italic = false;
};

// "Family-Style": Bold and Italic become flags, other style words ("Light") join the
// family; a name without "-" is a family.
FontFace face_of(const std::string& name) {
  FontFace f;
  // The last dash splits the name, so a family may itself hold dashes. A leading dash counts as
  // none, which keeps the family from coming out empty.
  const std::size_t dash = name.rfind('-');
  if (dash == std::string::npos || dash == 0) {
    f.family = name.empty() ? "Helvetica" : name;
    return f;
  }
  f.family = name.substr(0, dash);
  std::string style = name.substr(dash + 1);
  // Each word is cut out of the style once and the rest joins the family:
  // "Foo-CondensedBoldItalic" leaves "Condensed" and gives "Foo Condensed" with both flags set.
  for (const char* word : {"Bold", "Italic", "Regular"}) {
    const std::size_t at = style.find(word);
    if (at == std::string::npos) continue;
    if (word[0] == 'B') f.bold = true;
    if (word[0] == 'I') f.italic = true;
    style.erase(at, std::char_traits<char>::length(word));
  }
  if (!style.empty()) f.family += " " + style;
  return f;
}

// Family names go into the font table, where ';', '{', '}' and '\' end or break the entry.
std::string table_text(const std::string& s) {
  std::string out;
  for (char c : s)
    if (c != ';' && c != '{' && c != '}' && c != '\\') out += c;
  return out;
}

int component_byte(double c) {
  // Written as !(c > 0) so that NaN also ends here and never reaches lround. 0.5 gives 127.5,
  // rounded to 128.
  if (!(c > 0)) return 0;
  if (c >= 1) return 255;
  return int(std::lround(c * 255.0));
}

// The next code point of UTF-8 text; a malformed sequence gives U+FFFD and skips one byte.
std::uint32_t next_code_point(const std::string& s, std::size_t& i) {
  // `i` must be below s.size() on entry. The cast keeps bytes from 0x80 up from turning negative
  // where char is signed.
  const auto byte = [&](std::size_t k) { return std::uint8_t(s[k]); };
  const std::uint8_t b0 = byte(i);
  int len = 0;
  std::uint32_t cp = 0;
  if (b0 < 0x80) {
    ++i;
    return b0;
  } else if ((b0 & 0xE0) == 0xC0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    len = 4;
    cp = b0 & 0x07;
  } else {
    ++i;
    return 0xFFFD;
  }
  // A sequence cut off by the end of the text gives up its lead byte alone. The bytes left are
  // decoded by the next calls, so a final E2 82 yields two U+FFFD.
  if (std::size_t(len) > s.size() - i) {
    ++i;
    return 0xFFFD;
  }
  for (int k = 1; k < len; ++k) {
    const std::uint8_t b = byte(i + k);
    if ((b & 0xC0) != 0x80) {
      ++i;
      return 0xFFFD;
    }
    // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
    cp = (cp << 6) | (b & 0x3F);
  }
  // Refuses overlong forms (C0 80 for 0), values past U+10FFFF and encoded surrogates, which would
  // mix with the pairs put_text writes itself.
  static const std::uint32_t min_for_len[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < min_for_len[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
    ++i;
    return 0xFFFD;
  }
  i += len;
  return cp;
}

// Expects a unit of at most 0xFFFF: 0xD83D (55357) is written as -10179.
void put_unicode_unit(std::string& out, std::uint32_t unit) {
  // \uN takes a signed 16-bit number; '?' is the fallback for older readers (\uc1).
  const int n = unit > 32767 ? int(unit) - 65536 : int(unit);
  out += "\\u" + std::to_string(n) + "?";
}

void put_text(std::string& out, const std::string& text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const std::uint32_t cp = next_code_point(text, i);
    if (cp == '\n') {
      out += "\\par\n";
    } else if (cp == '\r') {
      if (i < text.size() && text[i] == '\n') continue;  // "\r\n" is one break
      out += "\\par\n";
    } else if (cp == '\t') {
      out += "\\tab ";
    } else if (cp < 0x20 || cp == 0x7F) {
      // other control characters have no place in the text
    } else if (cp == '\\' || cp == '{' || cp == '}') {
      out += '\\';
      out += char(cp);
    } else if (cp < 0x80) {
      out += char(cp);
    } else if (cp < 0x10000) {
      put_unicode_unit(out, cp);
    } else {
      // Beyond 0xFFFF a code point becomes a UTF-16 surrogate pair: U+1F600 leaves 0xF600, split
      // into 0xD83D and 0xDE00.
      const std::uint32_t v = cp - 0x10000;
      put_unicode_unit(out, 0xD800 + (v >> 10));
      put_unicode_unit(out, 0xDC00 + (v & 0x3FF));
    }
  }
}

// Finds the value or appends it. The list only grows at its end, so indexes handed out earlier
// stay valid.
template <class T>
std::size_t index_of(std::vector<T>& list, const T& value) {
  auto it = std::find(list.begin(), list.end(), value);
  if (it != list.end()) return std::size_t(it - list.begin());
  list.push_back(value);
  return list.size() - 1;
}

}  // namespace

std::string rtf_from_runs(const std::vector<TextRun>& runs, bool force_black) {
  std::vector<std::string> families;
  std::vector<std::array<int, 3>> colors;
  if (force_black) colors.push_back({0, 0, 0});
  struct Style {
    std::size_t font, color;
    FontFace face;
    long half_points;
  };
  std::vector<Style> styles;
  for (const TextRun& r : runs) {
    Style st;
    st.face = face_of(r.font_name);
    st.font = index_of(families, st.face.family);
    st.color = force_black ? 0
                           : index_of(colors, std::array<int, 3>{component_byte(r.color.r),
                                                                 component_byte(r.color.g),
                                                                 component_byte(r.color.b)});
    // The limits also keep lround within range. RTF counts sizes in half points, so 11.5 becomes
    // 23.
    const double size = std::isfinite(r.size) ? std::clamp(r.size, 1.0, 1638.0) : 12.0;
    st.half_points = std::lround(size * 2);
    styles.push_back(st);
  }
  // \deff0 names font 0, so the table needs an entry even when there are no runs.
  if (families.empty()) families.push_back("Helvetica");

  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\uc1\n{\\fonttbl";
  for (std::size_t i = 0; i < families.size(); ++i)
    out += "{\\f" + std::to_string(i) + "\\fnil\\fcharset0 " + table_text(families[i]) + ";}";
  out += "}\n{\\colortbl;";
  for (const auto& c : colors)
    out += "\\red" + std::to_string(c[0]) + "\\green" + std::to_string(c[1]) + "\\blue" +
           std::to_string(c[2]) + ";";
  out += "}\n\\pard\\plain\n";
  for (std::size_t k = 0; k < runs.size(); ++k) {
    const Style& st = styles[k];
    out += "{\\f" + std::to_string(st.font) + "\\fs" + std::to_string(st.half_points) + "\\cf" +
           std::to_string(st.color + 1);  // colour 0 is the table's "auto" entry
    if (st.face.bold) out += "\\b";
    if (st.face.italic) out += "\\i";
    // The space ends the last control word. Without it, text starting with a digit or a letter
    // would be read as part of \cf, \b or \i.
    out += ' ';
    put_text(out, runs[k].text);
    out += "}\n";
  }
  out += "}\n";
  return out;
}

bool write_rtf_file(const std::string& path, const std::vector<TextRun>& runs, bool force_black,
                    std::string* error) {
  return write_file_atomically(path, rtf_from_runs(runs, force_black), error);
}

}  // namespace pelmo::ui
