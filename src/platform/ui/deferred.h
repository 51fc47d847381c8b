// Work for a later turn of the main loop: the zero-delay perform of target-actions.
// The call goes through the main queue, so it keeps its order with main-queue blocks,
// and it is skipped when its target is gone by then.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <utility>

#include "platform/base/main_queue.h"

namespace pelmo::ui {

// Runs `fn` on a later turn of the main loop. Callable from any thread.
inline void perform_later(std::function<void()> fn) { post_to_main(std::move(fn)); }

// Runs `fn` on a later turn unless `target` has been destroyed by then.
template <class T>
void perform_later(const std::shared_ptr<T>& target, std::function<void()> fn) {
  std::weak_ptr<T> weak = target;
  post_to_main([weak = std::move(weak), fn = std::move(fn)] {
    if (!weak.expired()) fn();
  });
}

// The same for an object of the Qt tree (views).
inline void perform_later(QObject* target, std::function<void()> fn) {
  QPointer<QObject> guard(target);
  post_to_main([guard, fn = std::move(fn)] {
    if (guard) fn();
  });
}

}  // namespace pelmo::ui
