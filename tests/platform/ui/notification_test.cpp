/*
 * Checks who receives a post, how often, and when a registration ends. Each test has its own
 * centre, and add_observer returns a handle that must be kept, because the registration ends when
 * the handle is reset or destroyed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/notification_center.h"

namespace pelmo::ui {
namespace {

TEST(Notifications, EachObserverGetsAPostOnceWithItsObject) {
  NotificationCenter center;
  std::vector<std::string> seen;
  // Only the addresses matter: they tell the centre which owner an observer belongs to.
  int a_owner = 0, b_owner = 0;
  auto a = center.add_observer(&a_owner, "setTooltipNotif", [&](const Notification& n) {
    seen.push_back("a:" + (n.object.has_value() ? std::any_cast<std::string>(n.object) : "nil"));
  });
  auto b = center.add_observer(&b_owner, "setTooltipNotif", [&](const Notification& n) {
    seen.push_back("b:" + (n.object.has_value() ? std::any_cast<std::string>(n.object) : "nil"));
  });
  auto other = center.add_observer(&a_owner, "appWillTerminate", [&](const Notification&) {
    seen.push_back("terminate");
  });
  // The observers cast to std::string, and std::any_cast throws when the stored type differs, so
  // the object is made a string explicitly.
  center.post("setTooltipNotif", std::string("Mute/Unmute sound output"));
  center.post("setTooltipNotif");
  // Within a post the observers run in the order they were added, and the one for another name
  // gets nothing.
  EXPECT_EQ(seen, (std::vector<std::string>{"a:Mute/Unmute sound output",
                                            "b:Mute/Unmute sound output", "a:nil", "b:nil"}));
}

TEST(Notifications, RegisteringAgainNeverDoubles) {
  NotificationCenter center;
  int owner = 0, calls = 0;
  auto first = center.add_observer(&owner, "openFileNotif", [&](const Notification&) { ++calls; });
  // Same owner and same name: this replaces the first registration, although the callback is a new
  // lambda.
  auto second = center.add_observer(&owner, "openFileNotif", [&](const Notification&) { ++calls; });
  EXPECT_EQ(center.observer_count("openFileNotif"), 1u);
  EXPECT_FALSE(first.active());
  center.post("openFileNotif");
  EXPECT_EQ(calls, 1);
  // Ending the replaced registration does not end the one that replaced it.
  first.reset();
  center.post("openFileNotif");
  EXPECT_EQ(calls, 2);
  // Remove before re-adding: still one.
  second.reset();
  auto third = center.add_observer(&owner, "openFileNotif", [&](const Notification&) { ++calls; });
  center.post("openFileNotif");
  EXPECT_EQ(calls, 3);
}

TEST(Notifications, AnEndedRegistrationReceivesNothing) {
  NotificationCenter center;
  int owner = 0, calls = 0, other_calls = 0;
  {
    auto r = center.add_observer(&owner, "audioOutputEvent", [&](const Notification&) { ++calls; });
  }
  center.post("audioOutputEvent");
  EXPECT_EQ(calls, 0);

  // A registration ended by an earlier observer of the same post is not called.
  int other_owner = 0;
  NotificationRegistration victim;
  // Added before the victim so that it runs first; the other way round the victim would already
  // have been called.
  auto killer = center.add_observer(&other_owner, "appWillTerminate",
                                    [&](const Notification&) { victim.reset(); });
  victim = center.add_observer(&owner, "appWillTerminate", [&](const Notification&) { ++other_calls; });
  center.post("appWillTerminate");
  EXPECT_EQ(other_calls, 0);

  // Moving a registration keeps it; the moved-from handle ends nothing.
  auto moved_from = center.add_observer(&owner, "appBecomeActiv", [&](const Notification&) { ++calls; });
  NotificationRegistration moved = std::move(moved_from);
  moved_from.reset();
  center.post("appBecomeActiv");
  // calls was still 0, so this one comes through the moved handle.
  EXPECT_EQ(calls, 1);
}

TEST(Notifications, HandlesMayOutliveTheirCentre) {
  NotificationRegistration r;
  {
    NotificationCenter center;
    int owner = 0;
    r = center.add_observer(&owner, "x", [](const Notification&) {});
  }
  EXPECT_FALSE(r.active());
  // The centre is already destroyed, so resetting the handle must not reach for it.
  r.reset();
}

}  // namespace
}  // namespace pelmo::ui
