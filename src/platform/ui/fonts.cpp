/*
 * Reads font files into Qt and keeps a table from file stem to the family, weight and slant Qt
 * needs to find that face again. Name lookups build a pixel-sized QFont from the table and do not
 * load anything themselves, so load_bundle_fonts() must run first. One mutex guards the table and
 * the last loaded directory. The measuring functions take a ready QFont and use neither.
 */
#include "platform/ui/fonts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QRawFont>
#include <QString>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>

#include "platform/base/log.h"
#include "platform/ui/ui_app.h"

namespace pelmo::ui {
namespace {

struct FontFace {
  QString family;
  int weight = QFont::Normal;
  bool italic = false;
};

std::mutex g_mutex;
std::map<std::string, FontFace, std::less<>> g_faces;
std::filesystem::path g_loaded_from;

// Rounds to the nearest whole pixel, but at least 1, as Qt refuses zero: 12.5 gives 13, 0.3 gives
// 1.
int pixel_size(double size) { return std::max(1, static_cast<int>(std::lround(size))); }

QString qstr(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

}  // namespace

void load_bundle_fonts() {
  std::filesystem::path dir = resources_dir() / "fonts";
  std::lock_guard lock(g_mutex);
  if (g_loaded_from == dir) return;
  // Set before the scan, so files that fail to load are not tried again for the same directory.
  g_loaded_from = dir;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    std::string ext = entry.path().extension().string();
    if (ext != ".ttf" && ext != ".otf") continue;
    QString path = QString::fromStdString(entry.path().string());
    int id = QFontDatabase::addApplicationFont(path);
    if (id < 0) continue;
    QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) continue;
    // Opened only to read weight and slant, which the family name alone may not tell; the 12 has
    // no effect on them.
    QRawFont raw(path, 12);
    FontFace face;
    face.family = families.front();
    if (raw.isValid()) {
      face.weight = raw.weight();
      face.italic = raw.style() != QFont::StyleNormal;
    }
    g_faces[entry.path().stem().string()] = face;
  }
}

std::optional<QFont> bundle_font(std::string_view name, double size) {
  // Written as a negation so that NaN is turned away too.
  if (!(size > 0)) return std::nullopt;
  FontFace face;
  {
    std::lock_guard lock(g_mutex);
    auto it = g_faces.find(name);
    if (it == g_faces.end()) return std::nullopt;
    face = it->second;
  }
  QFont font(face.family);
  font.setWeight(static_cast<QFont::Weight>(face.weight));
  font.setItalic(face.italic);
  font.setPixelSize(pixel_size(size));
  return font;
}

std::optional<QFont> bundle_font_logged(std::string_view name, double size, bool closing_paren) {
  std::optional<QFont> font = bundle_font(name, size);
  if (!font) {
    char line[512];
    // The precision bounds the read, since a string_view need not end in a null.
    std::snprintf(line, sizeof line, "Can't create font : %.*s (for size : %f%s",
                  static_cast<int>(std::min<std::size_t>(name.size(), 400)), name.data(), size,
                  closing_paren ? ")" : "");
    log_line(line);
  }
  return font;
}

QFont default_font(double size) {
  QFont font = QGuiApplication::font();
  font.setPixelSize(pixel_size(size));
  return font;
}

double text_line_height(const QFont& font) {
  QFontMetricsF m(font);
  return m.ascent() + m.descent();
}

Size text_size(std::string_view text, const QFont& font) {
  QFontMetricsF m(font);
  // Empty text still splits into one line, so it measures one line high; text_height_for_width()
  // gives 0 for it.
  QStringList lines = qstr(text).split(QLatin1Char('\n'));
  double w = 0;
  for (const QString& l : lines) w = std::max(w, m.horizontalAdvance(l));
  return {w, text_line_height(font) * lines.size()};
}

double text_height_for_width(std::string_view text, const QFont& font, double width) {
  if (text.empty()) return 0;
  QFontMetricsF m(font);
  QRectF r = m.boundingRect(QRectF(0, 0, std::max(1.0, width), 1e9),
                            Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, qstr(text));
  return r.height();
}

}  // namespace pelmo::ui
