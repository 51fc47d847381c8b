// The notification centre: named notifications with an optional object, delivered
// synchronously to every observer on the posting thread (the program posts on the main
// thread). A registration lasts as long as its handle. An observer key registered again
// for the same name replaces its earlier registration, so it is never called twice.
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace pelmo::ui {

struct Notification {
  std::string name;
  std::any object;  // empty for "no object"
};

class NotificationCenter;

// Ends its registration when destroyed or reset. Move-only.
class NotificationRegistration {
 public:
  NotificationRegistration() = default;
  ~NotificationRegistration() { reset(); }
  NotificationRegistration(NotificationRegistration&& o) noexcept;
  NotificationRegistration& operator=(NotificationRegistration&& o) noexcept;
  NotificationRegistration(const NotificationRegistration&) = delete;
  NotificationRegistration& operator=(const NotificationRegistration&) = delete;

  void reset();
  bool active() const;

 private:
  friend class NotificationCenter;
  NotificationRegistration(std::weak_ptr<NotificationCenter*> center, std::uint64_t id)
      : center_(std::move(center)), id_(id) {}
  std::weak_ptr<NotificationCenter*> center_;
  std::uint64_t id_ = 0;
};

class NotificationCenter {
 public:
  using Handler = std::function<void(const Notification&)>;

  NotificationCenter();
  ~NotificationCenter();
  NotificationCenter(const NotificationCenter&) = delete;
  NotificationCenter& operator=(const NotificationCenter&) = delete;

  // The program's one centre.
  static NotificationCenter& default_center();

  // `observer` identifies the registrant (usually `this`); a second registration of the
  // same observer for the same name ends the first.
  [[nodiscard]] NotificationRegistration add_observer(const void* observer, std::string name,
                                                      Handler handler);

  // Calls every observer of `name` registered when the post starts and still registered
  // when its turn comes, in registration order.
  void post(const std::string& name, std::any object = {});

  std::size_t observer_count(const std::string& name) const;

 private:
  friend class NotificationRegistration;
  struct Entry {
    std::uint64_t id;
    const void* observer;
    std::string name;
    std::shared_ptr<Handler> handler;
  };
  void remove(std::uint64_t id);

  mutable std::mutex mutex_;
  std::vector<Entry> entries_;
  std::uint64_t next_id_ = 1;
  std::shared_ptr<NotificationCenter*> self_;  // lets handles outlive the centre safely
};

}  // namespace pelmo::ui
