// Weak references to objects of the program: an object that others may reference
// weakly derives (virtually, so that one object has one token however many protocols
// it implements) from WeakTarget; a WeakRef to it answers null once it is destroyed.
// Views derive from WeakTarget, and delegate protocols should too.
#pragma once

#include <memory>

namespace pelmo::ui {

class WeakTarget {
 public:
  WeakTarget() : alive_(std::make_shared<char>(0)) {}
  // A copy is another object: it gets a token of its own.
  WeakTarget(const WeakTarget&) : alive_(std::make_shared<char>(0)) {}
  WeakTarget& operator=(const WeakTarget&) { return *this; }
  virtual ~WeakTarget() = default;

  // Expires when the object is destroyed.
  std::weak_ptr<const void> liveness() const { return alive_; }

 private:
  std::shared_ptr<char> alive_;
};

// A non-owning reference that becomes null when its object goes away. T must derive
// from WeakTarget (the conversion is checked at compile time).
template <class T>
class WeakRef {
 public:
  WeakRef() = default;
  WeakRef(T* object) { reset(object); }  // NOLINT: implicit, as assigning a pointer
  WeakRef& operator=(T* object) {
    reset(object);
    return *this;
  }

  void reset(T* object = nullptr) {
    object_ = object;
    alive_.reset();
    if (object) alive_ = static_cast<const WeakTarget&>(*object).liveness();
  }
  // The object, or null when none was set or it has been destroyed.
  T* get() const { return alive_.expired() ? nullptr : object_; }
  T* operator->() const { return get(); }
  operator T*() const { return get(); }  // NOLINT: used as a pointer that may be null

 private:
  T* object_ = nullptr;
  std::weak_ptr<const void> alive_;
};

}  // namespace pelmo::ui
