// Inside the window-system layer: the painter behind a DrawContext.
#pragma once

#include <QPainter>

#include "platform/ui/draw_context.h"

namespace pelmo::ui {

struct DrawContext::Native {
  QPainter& painter;
};

}  // namespace pelmo::ui
