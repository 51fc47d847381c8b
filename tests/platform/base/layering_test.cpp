// The folders' dependency rules, read from the sources: Qt only inside the window-system
// layer, the layer's Qt-facing headers only inside it, and the engine's folders
// including only the folders below them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// PELMO_SOURCE_DIR must be defined by the build as a string naming the source root, since the
// rules are checked against the files on disk.
const fs::path kSrc = fs::path(PELMO_SOURCE_DIR) / "src";

struct Include {
  std::string file;  // relative to src/
  int line;
  std::string target;
  bool angled;
};

// Scans C and C++ files line by line and returns their include directives. A folder that does not
// exist gives an empty list, so rules about it pass.
std::vector<Include> includes_under(const std::string& folder) {
  std::vector<Include> out;
  // Group 1 is the opening delimiter and group 2 the path. The anchor lets only spaces precede the
  // "#", so an include commented out with "//" is not counted.
  static const std::regex re(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
  const fs::path root = kSrc / folder;
  if (!fs::exists(root)) return out;
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".h" && ext != ".cpp" && ext != ".c") continue;
    std::ifstream in(entry.path());
    std::string text;
    int n = 0;
    while (std::getline(in, text)) {
      ++n;
      std::smatch m;
      if (std::regex_search(text, m, re))
        out.push_back({fs::relative(entry.path(), kSrc).string(), n, m[2], m[1] == "<"});
    }
  }
  return out;
}

// compare clamps the length to the string's end, so a string shorter than the prefix is simply
// unequal: "media" does not start with "media/".
bool starts_with(const std::string& s, const std::string& prefix) {
  return s.compare(0, prefix.size(), prefix) == 0;
}

// Matching is case-sensitive and anchored at the start: <QWidget>, <QtGui/QImage> and <qpa/...>
// count as Qt, while <queue> does not. Quoted includes are never taken for Qt.
bool is_qt_header(const Include& inc) {
  if (!inc.angled) return false;
  return std::regex_search(inc.target, std::regex(R"(^(Q[A-Za-z]|qt|qpa/|Qt[A-Z]))"));
}

std::string where(const Include& inc) {
  return inc.file + ":" + std::to_string(inc.line) + " includes " + inc.target;
}

TEST(Layering, QtIsIncludedOnlyInsideTheWindowSystemLayer) {
  std::vector<std::string> faults;
  for (const char* folder : {"media", "processing", "playback", "platform/base", "platform/gpu",
                             "settings", "toolkit", "tasks", "app"})
    for (const Include& inc : includes_under(folder))
      if (is_qt_header(inc)) faults.push_back(where(inc));
  // ADD_FAILURE does not stop the test, so one run lists every offending include.
  for (const auto& f : faults) ADD_FAILURE() << f;
}

// Above the layer no code names a Qt type or calls the layer's Qt accessors (qt_widget,
// qt_line_edit...), even where a layer header makes them visible.
TEST(Layering, CodeAboveTheLayerNamesNoQtTypeAndNoQtAccessor) {
  // Three alternatives: a class-like name such as QWidget, the Qt:: namespace, and a call such as
  // qt_widget(. The last needs the opening parenthesis, so a bare qt_ identifier passes.
  static const std::regex qt_name(R"(\bQ[A-Z][A-Za-z]+\b|\bQt::|\bqt_[a-z_]+\s*\()");
  for (const char* folder : {"settings", "toolkit", "tasks", "app"}) {
    const fs::path root = kSrc / folder;
    if (!fs::exists(root)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(root)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".h" && ext != ".cpp") continue;
      std::ifstream in(entry.path());
      std::string line;
      int n = 0;
      while (std::getline(in, line)) {
        ++n;
        // Cuts the line at "//" so that comments may mention Qt. Without a "//", find returns npos
        // and substr keeps the whole line.
        const std::string code = line.substr(0, line.find("//"));
        std::smatch m;
        if (std::regex_search(code, m, qt_name))
          ADD_FAILURE() << fs::relative(entry.path(), kSrc).string() << ":" << n << " uses "
                        << m[0];
      }
    }
  }
}

TEST(Layering, TheLayersQtFacingHeadersStayInsideIt) {
  // Headers of src/platform/ui that speak Qt: for the layer's own files only.
  const std::vector<std::string> internal = {
      "platform/ui/font_native.h", "platform/ui/draw_context_native.h", "platform/ui/key_map.h",
      "platform/ui/fonts.h",       "platform/ui/pictures.h",            "platform/ui/deferred.h",
      "platform/ui/screens_qt.h"};
  for (const char* folder : {"settings", "toolkit", "tasks", "app"})
    for (const Include& inc : includes_under(folder))
      for (const std::string& h : internal)
        if (inc.target == h) ADD_FAILURE() << where(inc);
}

// Works as an allow-list: a quoted include containing a slash must start with one of its folder's
// prefixes. A new dependency between these folders therefore fails until it is added to the rules.
TEST(Layering, EngineFoldersIncludeOnlyTheFoldersBelowThem) {
  struct Rule {
    const char* folder;
    std::vector<std::string> allowed;
    std::vector<std::string> skip;  // sub-folders with rules of their own
  };
  // Entries are plain string prefixes. Those ending in a slash admit a whole folder, while
  // "settings/srgb" admits any path beginning that way, so playback gets only selected parts of
  // settings.
  const Rule rules[] = {
      {"platform/base", {"platform/base/"}, {}},
      {"platform/gpu", {"platform/base/", "platform/gpu/"}, {}},
      {"media", {"platform/base/", "media/"}, {}},
      {"processing", {"platform/base/", "media/", "processing/"}, {}},
      {"settings", {"platform/base/", "settings/"}, {"settings/ui/", "settings/panel/"}},
      {"playback",
       {"platform/base/", "platform/gpu/", "media/", "processing/", "playback/",
        "settings/global_settings.h", "settings/srgb", "settings/panel_settings.h"},
       {}},
  };
  for (const Rule& rule : rules) {
    for (const Include& inc : includes_under(rule.folder)) {
      if (inc.angled) continue;
      bool skipped = false;
      for (const auto& s : rule.skip) skipped |= starts_with(inc.file, s);
      // A target without a slash, such as "wav_demuxer.h", names no folder to check and is
      // accepted.
      if (skipped || inc.target.find('/') == std::string::npos) continue;  // local includes
      bool ok = false;
      for (const auto& a : rule.allowed) ok |= starts_with(inc.target, a);
      if (!ok) ADD_FAILURE() << where(inc);
    }
  }
}

// Unlike the allow-lists above, this names only the forbidden upward directions. An include that
// points down the chain, or outside it to another folder, passes.
TEST(Layering, ApplicationFoldersPointOneWay) {
  // app -> tasks -> settings -> toolkit -> platform/ui
  const std::pair<const char*, std::vector<std::string>> forbidden[] = {
      {"toolkit", {"settings/", "tasks/", "app/"}},
      {"settings", {"tasks/", "app/"}},
      {"tasks", {"app/"}},
  };
  for (const auto& [folder, bad] : forbidden)
    for (const Include& inc : includes_under(folder))
      for (const auto& b : bad)
        if (!inc.angled && starts_with(inc.target, b)) ADD_FAILURE() << where(inc);
}

}  // namespace
