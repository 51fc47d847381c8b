/*
 * Lists the screens and converts rectangles between the program's y-up coordinates and Qt's y-down
 * ones. Lookups work on one list in Qt's coordinates, built afresh on each call from the real
 * screens or from the test lists held in two globals. A window finds its screen by how much of its
 * frame overlaps each entry. The primary screen's height is the pivot of the conversions, so with
 * test screens it is taken from the first of them.
 */
#include "platform/ui/screens_qt.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>

#include "platform/ui/application.h"
#include "platform/ui/window.h"

namespace pelmo::ui {
namespace {

// Unset means the real screens; a list that is set but empty means there are no screens at all.
std::optional<std::vector<Rect>> g_test_screens;
std::optional<std::vector<Rect>> g_test_usable;

// Turns the top edge into a bottom edge: on a primary screen 1080 high, y 100 with height 200
// becomes 1080 - 100 - 200 = 780. The same formula leads back.
Rect from_qt_with(const QRect& r, double primary_height) {
  return {double(r.x()), primary_height - double(r.y()) - double(r.height()), double(r.width()),
          double(r.height())};
}

double primary_height() {
  if (g_test_screens) return g_test_screens->empty() ? 0.0 : g_test_screens->front().height;
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? s->geometry().height() : 0.0;
}

// A screen in Qt's coordinates: the whole of it and the part the desktop's panels leave.
struct QtScreen {
  QRect frame;
  QRect usable;
};

// The screens present now (or those set for testing), the primary screen first.
std::vector<QtScreen> qt_screens() {
  std::vector<QtScreen> out;
  if (g_test_screens) {
    for (std::size_t i = 0; i < g_test_screens->size(); ++i) {
      const QRect frame = qt_rect_from_screen((*g_test_screens)[i]);
      // A list of usable areas shorter than the frames leaves the remaining screens whole.
      const bool usable = g_test_usable && i < g_test_usable->size();
      out.push_back({frame, usable ? qt_rect_from_screen((*g_test_usable)[i]) : frame});
    }
    return out;
  }
  QScreen* primary = QGuiApplication::primaryScreen();
  if (!primary) return out;
  out.push_back({primary->geometry(), primary->availableGeometry()});
  for (QScreen* s : QGuiApplication::screens())
    if (s != primary) out.push_back({s->geometry(), s->availableGeometry()});
  return out;
}

// The screen that holds most of `g` (the primary screen when none holds any of it).
const QtScreen* screen_holding(const std::vector<QtScreen>& screens, const QRect& g) {
  if (screens.empty()) return nullptr;
  const QtScreen* best = &screens.front();
  // Starting at 0 with a strict comparison keeps the primary screen when nothing overlaps and the
  // earlier screen on a tie.
  long best_area = 0;
  for (const QtScreen& s : screens) {
    const QRect overlap = s.frame.intersected(g);
    const long area = overlap.isEmpty() ? 0 : long(overlap.width()) * overlap.height();
    if (area > best_area) best_area = area, best = &s;
  }
  return best;
}

// The window the user works in: the one with the keyboard, else the application's main
// window while it is shown.
const QWidget* window_in_use() {
  if (const QWidget* active = QApplication::activeWindow()) return active;
  if (Window* main = Application::shared().main_window(); main && main->is_visible()) return qt_widget(*main);
  return nullptr;
}

}  // namespace

std::vector<Rect> screen_frames() {
  std::vector<Rect> out;
  const double h = primary_height();
  for (const QtScreen& s : qt_screens()) out.push_back(from_qt_with(s.frame, h));
  return out;
}

std::optional<Rect> main_screen_frame() {
  const std::vector<QtScreen> screens = qt_screens();
  const QWidget* w = window_in_use();
  const QtScreen* s = screen_holding(screens, w ? w->frameGeometry() : QRect());
  if (!s) return std::nullopt;
  return screen_rect_from_qt(s->frame);
}

Rect centred_on_main_screen(Size size) {
  const Rect screen = main_screen_frame().value_or(Rect{0, 0, 0, 0});
  // A 2000 x 600 window on a 1600 x 900 screen at 0, 0 becomes 1600 x 600 at 0, 150.
  const double w = std::min(size.width, screen.width), h = std::min(size.height, screen.height);
  return {screen.x + (screen.width - w) / 2, screen.y + (screen.height - h) / 2, w, h};
}

void set_screens_for_testing(std::optional<std::vector<Rect>> frames) {
  g_test_screens = std::move(frames);
}

void set_usable_areas_for_testing(std::optional<std::vector<Rect>> areas) { g_test_usable = std::move(areas); }

Rect screen_rect_from_qt(const QRect& r) { return from_qt_with(r, primary_height()); }

QRect usable_qt_area_near(const QWidget* w) {
  const std::vector<QtScreen> screens = qt_screens();
  // Without a widget the empty rectangle overlaps nothing, which selects the primary screen.
  const QtScreen* s = screen_holding(screens, w ? w->frameGeometry() : QRect());
  return s ? s->usable : QRect();
}

QRect screen_qt_frame_near(const QWidget* w) {
  const std::vector<QtScreen> screens = qt_screens();
  const QtScreen* s = screen_holding(screens, w ? w->frameGeometry() : QRect());
  return s ? s->frame : QRect();
}

int qt_coord(double v) {
  constexpr double kLimit = 1 << 24;
  // NaN fails to equal itself. It must go first, since clamp would let it through to lround.
  if (!(v == v)) return 0;
  return int(std::lround(std::clamp(v, -kLimit, kLimit)));
}

QRect qt_rect_from_screen(Rect r) {
  // Negative sizes become 0, so the QRect is at worst empty.
  const int w = std::max(0, qt_coord(r.width));
  const int h = std::max(0, qt_coord(r.height));
  return QRect(qt_coord(r.x), qt_coord(primary_height() - r.y - r.height), w, h);
}

}  // namespace pelmo::ui
