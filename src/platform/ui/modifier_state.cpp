#include "platform/ui/modifier_state.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <unordered_map>

#include "platform/ui/events.h"
#include "platform/ui/key_map.h"

namespace pelmo::ui {

std::uint64_t current_modifier_flags() {
  if (!QGuiApplication::instance()) return 0;
  return modifier_flags_from_qt(QGuiApplication::queryKeyboardModifiers());
}

namespace {

std::unordered_map<int, std::uint64_t> pressed_with;  // Qt key -> modifier flags; main thread only

// Sees every key event of the application before its receiver; lets them all through. A
// key taken by a menu shortcut reaches no view, but its shortcut candidate passes here.
class ModifierWatch : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* e) override {
    if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
      auto* ke = static_cast<QKeyEvent*>(e);
      if (!ke->isAutoRepeat()) pressed_with[ke->key()] = modifier_flags_from_qt(ke->modifiers());
    }
    return QObject::eventFilter(watched, e);
  }
};

}  // namespace

void track_modifier_keys() {
  static ModifierWatch* watch = nullptr;
  if (watch || !QGuiApplication::instance()) return;
  watch = new ModifierWatch;  // lives as long as the application
  watch->setParent(qGuiApp);
  qGuiApp->installEventFilter(watch);
  QObject::connect(qGuiApp, &QGuiApplication::applicationStateChanged, watch, [](Qt::ApplicationState state) {
    if (state != Qt::ApplicationActive) pressed_with.clear();
  });
}

std::uint64_t modifiers_at_press(int qt_key) {
  const auto it = pressed_with.find(qt_key);
  return it == pressed_with.end() ? 0 : it->second;
}

}  // namespace pelmo::ui
