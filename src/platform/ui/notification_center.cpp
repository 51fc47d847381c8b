/*
 * Keeps a list of handlers under a mutex and calls those whose name matches a post, on the posting
 * thread. Adding one returns a registration that holds the entry's id and a weak pointer to the
 * centre's self_; resetting or destroying that registration removes the entry by its id. Handlers
 * run with the mutex released, so they can post, add or remove in turn.
 */
#include "platform/ui/notification_center.h"

#include <algorithm>

namespace pelmo::ui {

NotificationRegistration::NotificationRegistration(NotificationRegistration&& o) noexcept
    : center_(std::move(o.center_)), id_(o.id_) {
  // Id 0 means "holds nothing" (real ids start at 1), so the destructor of the emptied source
  // removes nothing.
  o.id_ = 0;
}

NotificationRegistration& NotificationRegistration::operator=(
    NotificationRegistration&& o) noexcept {
  if (this != &o) {
    reset();
    center_ = std::move(o.center_);
    id_ = o.id_;
    o.id_ = 0;
  }
  return *this;
}

void NotificationRegistration::reset() {
  if (id_ == 0) return;
  if (auto center = center_.lock()) (*center)->remove(id_);
  id_ = 0;
  center_.reset();
}

bool NotificationRegistration::active() const {
  auto center = center_.lock();
  if (!center || id_ == 0) return false;
  std::lock_guard lock((*center)->mutex_);
  const auto& e = (*center)->entries_;
  return std::any_of(e.begin(), e.end(), [&](const auto& x) { return x.id == id_; });
}

NotificationCenter::NotificationCenter() : self_(std::make_shared<NotificationCenter*>(this)) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter& NotificationCenter::default_center() {
  static NotificationCenter center;
  return center;
}

NotificationRegistration NotificationCenter::add_observer(const void* observer,
                                                          std::string name, Handler handler) {
  std::lock_guard lock(mutex_);
  // The replaced entry's handle keeps its old id: if the first registration got 1 and this one
  // gets 2, resetting the first looks for 1, finds nothing and leaves the new one in place.
  std::erase_if(entries_,
                [&](const Entry& e) { return e.observer == observer && e.name == name; });
  std::uint64_t id = next_id_++;
  entries_.push_back({id, observer, std::move(name),
                      std::make_shared<Handler>(std::move(handler))});
  return NotificationRegistration(self_, id);
}

void NotificationCenter::remove(std::uint64_t id) {
  std::lock_guard lock(mutex_);
  std::erase_if(entries_, [&](const Entry& e) { return e.id == id; });
}

void NotificationCenter::post(const std::string& name, std::any object) {
  // Shared handlers keep a function alive while it runs, even if it ends its own registration.
  std::vector<std::pair<std::uint64_t, std::shared_ptr<Handler>>> targets;
  {
    std::lock_guard lock(mutex_);
    for (const Entry& e : entries_)
      if (e.name == name) targets.emplace_back(e.id, e.handler);
  }
  Notification n{name, std::move(object)};
  for (auto& [id, handler] : targets) {
    {
      // An observer removed by an earlier handler of this post is not called.
      std::lock_guard lock(mutex_);
      if (std::none_of(entries_.begin(), entries_.end(),
                       [id = id](const Entry& e) { return e.id == id; }))
        continue;
    }
    (*handler)(n);
  }
}

std::size_t NotificationCenter::observer_count(const std::string& name) const {
  std::lock_guard lock(mutex_);
  return static_cast<std::size_t>(
      std::count_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.name == name; }));
}

}  // namespace pelmo::ui
