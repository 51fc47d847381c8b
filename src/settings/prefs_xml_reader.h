// Event-driven reading of the preferences file: each element start is handed over
// with its attributes as soon as it is parsed; the first XML error ends the reading
// and what was handed over before it stays applied.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// The attributes of one element, in document order.
class XmlAttributes {
 public:
  XmlAttributes() = default;
  XmlAttributes(std::initializer_list<std::pair<std::string, std::string>> items) : items_(items) {}

  void add(std::string name, std::string value) {
    items_.emplace_back(std::move(name), std::move(value));
  }
  // The value of `name`, or nullptr when the element has no such attribute.
  const std::string* find(std::string_view name) const;
  // For messages: {k="a", v="b"}.
  std::string description() const;

 private:
  std::vector<std::pair<std::string, std::string>> items_;
};

enum class PrefsXmlReadResult {
  kDone,           // the whole document was read
  kNotAFile,       // missing, a folder, or not a regular file: nothing read
  kStoppedAtError  // malformed XML or a read error: elements before it were handed over
};

using PrefsXmlStartElement = std::function<void(const std::string& name, const XmlAttributes&)>;

// Reads the file at `path` in bounded pieces. An exception thrown by `on_start`
// stops the reading and is thrown again to the caller.
PrefsXmlReadResult prefs_xml_read_file(const std::string& path,
                                       const PrefsXmlStartElement& on_start);

// The same over text in memory.
PrefsXmlReadResult prefs_xml_read_text(std::string_view text, const PrefsXmlStartElement& on_start);
