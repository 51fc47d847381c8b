/*
 * Performs a control's selector action directly, without a click, and checks that the target's
 * counter is still 0 when the call returns and reaches 1 once the UI loop has run.
 */
#include <gtest/gtest.h>

#include "platform/ui/harness.h"
#include "toolkit/control/control.h"

namespace pelmo::toolkit {
namespace {

class Owner : public ui::View {
 public:
  int acted = 0;
  void act() { ++acted; }
};

TEST(ControlSmoke, TargetActionArrivesOnALaterTurn) {
  testing::ensure_ui_app();
  auto* owner = new Owner;
  auto* c = new Control(ui::Rect{0, 0, 10, 10});
  owner->add_subview(c);
  c->set_selector_action(&Owner::act, owner);
  c->perform_selector_action();
  EXPECT_EQ(owner->acted, 0);
  EXPECT_TRUE(testing::run_until([&] { return owner->acted == 1; }));
  delete owner;
}

}  // namespace
}  // namespace pelmo::toolkit
