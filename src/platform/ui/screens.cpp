#include "platform/ui/screens_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace pelmo::ui {
namespace {

std::optional<std::vector<Rect>> g_test_screens;
std::optional<std::vector<Rect>> g_test_usable;

Rect from_qt_with(const QRect& r, double primary_height) {
  return {double(r.x()), primary_height - double(r.y()) - double(r.height()), double(r.width()),
          double(r.height())};
}

double primary_height() {
  if (g_test_screens) return g_test_screens->empty() ? 0.0 : g_test_screens->front().height;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0.0;
}

}  // namespace

std::vector<Rect> screen_frames() {
  if (g_test_screens) return *g_test_screens;
  std::vector<Rect> out;
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return out;
  const double h = primary->geometry().height();
  out.push_back(from_qt_with(primary->geometry(), h));
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) out.push_back(from_qt_with(s->geometry(), h));
  return out;
}

std::optional<Rect> main_screen_frame() {
  if (g_test_screens) {
    if (g_test_screens->empty()) return std::nullopt;
    return g_test_screens->front();
  }
  QScreen* s = nullptr;
  if (QWidget* w = QApplication::activeWindow()) s = w->screen();
  if (!s) s = QGuiApplication::primaryScreen();
  if (!s) return std::nullopt;
  return from_qt_with(s->geometry(), primary_height());
}

void set_screens_for_testing(std::optional<std::vector<Rect>> frames) {
  g_test_screens = std::move(frames);
}

void set_usable_areas_for_testing(std::optional<std::vector<Rect>> areas) { g_test_usable = std::move(areas); }

Rect screen_rect_from_qt(const QRect& r) { return from_qt_with(r, primary_height()); }

QRect usable_qt_area_near(const QWidget* w) {
  if (g_test_screens) {
    const std::vector<Rect>& screens = *g_test_screens;
    if (screens.empty()) return {};
    const QRect g = w ? w->frameGeometry() : QRect();
    std::size_t best = 0;
    long best_overlap = -1;
    for (std::size_t i = 0; i < screens.size(); ++i) {
      const QRect overlap = qt_rect_from_screen(screens[i]).intersected(g);
      const long area = overlap.isEmpty() ? 0 : long(overlap.width()) * overlap.height();
      if (area > best_overlap) best_overlap = area, best = i;
    }
    const bool usable = g_test_usable && best < g_test_usable->size();
    return qt_rect_from_screen(usable ? (*g_test_usable)[best] : screens[best]);
  }
  QScreen* s = w ? w->screen() : nullptr;
  if (!s) s = QGuiApplication::primaryScreen();
  return s ? s->availableGeometry() : QRect();
}

int qt_coord(double v) {
  constexpr double kLimit = 1 << 24;
  if (!(v == v)) return 0;
  return int(std::lround(std::clamp(v, -kLimit, kLimit)));
}

QRect qt_rect_from_screen(Rect r) {
  const int w = std::max(0, qt_coord(r.width));
  const int h = std::max(0, qt_coord(r.height));
  return QRect(qt_coord(r.x), qt_coord(primary_height() - r.y - r.height), w, h);
}

}  // namespace pelmo::ui
