#include "settings/prefs_xml_reader.h"

#include <expat.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <exception>
#include <memory>

const std::string* XmlAttributes::find(std::string_view name) const {
  for (const auto& [k, v] : items_) {
    if (k == name) return &v;
  }
  return nullptr;
}

std::string XmlAttributes::description() const {
  std::string out = "{";
  for (size_t i = 0; i < items_.size(); ++i) {
    if (i) out.append(", ");
    out.append(items_[i].first);
    out.append("=\"");
    out.append(items_[i].second);
    out.push_back('"');
  }
  out.push_back('}');
  return out;
}

namespace {

struct ParseState {
  XML_Parser parser;
  const PrefsXmlStartElement* on_start;
  std::exception_ptr error;
};

// Expat is C: nothing may be thrown through it, so an exception is kept, the parser
// stopped, and the exception thrown again once expat has returned.
void XMLCALL start_element(void* user, const XML_Char* name, const XML_Char** atts) {
  auto* st = static_cast<ParseState*>(user);
  if (st->error) return;
  try {
    XmlAttributes attrs;
    for (size_t i = 0; atts[i] && atts[i + 1]; i += 2) attrs.add(atts[i], atts[i + 1]);
    (*st->on_start)(name, attrs);
  } catch (...) {
    st->error = std::current_exception();
    XML_StopParser(st->parser, XML_FALSE);
  }
}

struct ParserDeleter {
  void operator()(XML_ParserStruct* p) const { XML_ParserFree(p); }
};

class Reader {
 public:
  explicit Reader(const PrefsXmlStartElement& on_start) {
    // No namespace processing: element names are compared as written.
    parser_.reset(XML_ParserCreate(nullptr));
    if (!parser_) throw std::bad_alloc();
    state_ = ParseState{parser_.get(), &on_start, nullptr};
    XML_SetUserData(parser_.get(), &state_);
    XML_SetStartElementHandler(parser_.get(), start_element);
  }

  // False once the document is known to be malformed (or a handler threw).
  bool feed(const char* data, size_t size, bool is_final) {
    const XML_Status st = XML_Parse(parser_.get(), data, static_cast<int>(size), is_final);
    if (state_.error) std::rethrow_exception(state_.error);
    return st == XML_STATUS_OK;
  }

 private:
  std::unique_ptr<XML_ParserStruct, ParserDeleter> parser_;
  ParseState state_{};
};

constexpr size_t kChunk = 64 * 1024;

}  // namespace

PrefsXmlReadResult prefs_xml_read_text(std::string_view text,
                                       const PrefsXmlStartElement& on_start) {
  Reader reader(on_start);
  // Pieces below INT_MAX, the length type of expat.
  while (text.size() > kChunk) {
    if (!reader.feed(text.data(), kChunk, false)) return PrefsXmlReadResult::kStoppedAtError;
    text.remove_prefix(kChunk);
  }
  if (!reader.feed(text.data(), text.size(), true)) return PrefsXmlReadResult::kStoppedAtError;
  return PrefsXmlReadResult::kDone;
}

PrefsXmlReadResult prefs_xml_read_file(const std::string& path,
                                       const PrefsXmlStartElement& on_start) {
  // O_NONBLOCK so that a FIFO in place of the file cannot hang the start-up; only a
  // regular file is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return PrefsXmlReadResult::kNotAFile;
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return PrefsXmlReadResult::kNotAFile;
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

  Reader reader(on_start);
  std::unique_ptr<char[]> buf(new char[kChunk]);
  for (;;) {
    const ssize_t n = ::read(fd, buf.get(), kChunk);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PrefsXmlReadResult::kStoppedAtError;
    }
    if (!reader.feed(buf.get(), static_cast<size_t>(n), n == 0)) {
      return PrefsXmlReadResult::kStoppedAtError;
    }
    if (n == 0) return PrefsXmlReadResult::kDone;
  }
}
