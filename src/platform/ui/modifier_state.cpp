#include "platform/ui/modifier_state.h"

#include <QGuiApplication>

#include "platform/ui/key_map.h"

namespace pelmo::ui {

std::uint64_t current_modifier_flags() {
  if (!QGuiApplication::instance()) return 0;
  return modifier_flags_from_qt(QGuiApplication::queryKeyboardModifiers());
}

}  // namespace pelmo::ui
