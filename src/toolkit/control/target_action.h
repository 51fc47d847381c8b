// Target-action: the object and member function a control calls when the user acts on
// it. The call is sent with no argument on a later turn of the main loop (a delay of
// 0 s), never from inside the event that caused it, so the control has finished its
// own work (and its owner may even replace it) before the target runs.
//
// The target is held strongly when given as a shared_ptr (beware of cycles: a target
// that owns the control through a shared_ptr keeps both alive). A view given by plain
// pointer (views belong to their superview) is held weakly: a send that finds it
// destroyed is dropped.
#pragma once

#include <concepts>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/ui/weak_ref.h"

namespace pelmo::toolkit {

class TargetAction {
 public:
  TargetAction() = default;

  // A member function of a target held strongly.
  template <class T>
  void set(void (T::*action)(), std::type_identity_t<std::shared_ptr<T>> object) {
    if (!action || !object) return clear();
    call_ = [action, object] { ((*object).*action)(); };
  }

  // A member function of a view, or of any object deriving from ui::WeakTarget,
  // held weakly.
  template <class T>
    requires std::derived_from<T, ui::WeakTarget>
  void set(void (T::*action)(), std::type_identity_t<T>* object) {
    if (!action || !object) return clear();
    ui::WeakRef<T> ref(object);
    call_ = [action, ref] {
      if (T* t = ref.get()) (t->*action)();
    };
  }

  // Any call (the caller decides what it holds).
  void set(std::function<void()> call) { call_ = std::move(call); }

  void clear() { call_ = nullptr; }
  bool is_set() const { return static_cast<bool>(call_); }

  // Queues the call for a later turn of the main loop; nothing when no action is set.
  // The call queued is the one set now, whatever is set later.
  void send_later() const;

 private:
  std::function<void()> call_;
};

}  // namespace pelmo::toolkit
