/*
 * Checks how application events turn into posts on the process-wide notification center. The tests
 * call the delegate directly, as the system would, and observers registered beforehand collect
 * what arrives. The payload type matters as much as the name: one file travels as a string,
 * several as a vector of strings, and an empty hand-over posts nothing.
 */
#include <gtest/gtest.h>

#include <any>

#include "app/shell/app_delegate.h"
#include "app/shell/notification_names.h"
#include "platform/ui/notification_center.h"

namespace pelmo::app {
namespace {

// The observers capture this, so a Recorder must not be copied or moved after construction. It has
// to exist before the delegate is called, or the posts are missed.
struct Recorder {
  std::vector<std::string> names;
  std::vector<std::string> paths;
  std::vector<ui::NotificationRegistration> regs;
  Recorder() {
    auto& c = ui::NotificationCenter::default_center();
    for (const char* name : {kOpenFileNotif, kAppWillTerminate, kAppBecomeActiv, kAppBecomeInactiv})
      regs.push_back(c.add_observer(this, name, [this](const ui::Notification& n) {
        names.push_back(n.name);
        // The pointer form of any_cast gives null for another type, so only posts carrying a
        // string add a path, while the name is logged in either case.
        if (const auto* p = std::any_cast<std::string>(&n.object)) paths.push_back(*p);
      }));
  }
};

TEST(AppDelegate, EachApplicationEventBecomesOneNotification) {
  Recorder rec;
  AppDelegate delegate;
  EXPECT_TRUE(delegate.application(std::string("/m/not_a_movie.txt")));
  EXPECT_TRUE(delegate.application(std::nullopt));  // no path: nothing posted, still YES
  delegate.applicationWillTerminate();
  delegate.applicationDidBecomeActive();
  delegate.applicationDidResignActive();
  delegate.applicationDidFinishLaunching();
  // Six events after the first file yield only three more names: the call without a path and the
  // end of launching add none of the four observed.
  EXPECT_EQ(rec.names, (std::vector<std::string>{kOpenFileNotif, kAppWillTerminate, kAppBecomeActiv,
                                                 kAppBecomeInactiv}));
  EXPECT_EQ(rec.paths, (std::vector<std::string>{"/m/not_a_movie.txt"}));
  EXPECT_TRUE(delegate.applicationShouldTerminateAfterLastWindowClosed());
}

TEST(AppDelegate, FilesHandedOverTogetherAreOneOpenFileNotification) {
  std::vector<std::any> objects;
  const auto reg = ui::NotificationCenter::default_center().add_observer(
      &objects, kOpenFileNotif, [&](const ui::Notification& n) { objects.push_back(n.object); });
  AppDelegate delegate;
  EXPECT_TRUE(delegate.application(std::vector<std::string>{"/m/sound.wav", "/m/clip.mov"}));
  EXPECT_TRUE(delegate.application(std::vector<std::string>{"/m/clip.mov"}));
  EXPECT_TRUE(delegate.application(std::vector<std::string>{}));  // nothing posted
  // Three calls, two posts. The size is asserted first because both elements are indexed below.
  ASSERT_EQ(objects.size(), 2u);
  const auto* both = std::any_cast<std::vector<std::string>>(&objects[0]);
  ASSERT_NE(both, nullptr);
  EXPECT_EQ(*both, (std::vector<std::string>{"/m/sound.wav", "/m/clip.mov"}));
  const auto* one = std::any_cast<std::string>(&objects[1]);  // one file: as the system hands one over
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(*one, "/m/clip.mov");
}

}  // namespace
}  // namespace pelmo::app
