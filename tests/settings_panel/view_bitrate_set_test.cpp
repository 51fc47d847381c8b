/*
 * Checks a bitrate entry, a number field beside a unit pop-up, placed in a window. The entry deals
 * in bits per second, and the number on show is that rate converted to the chosen unit. Setting a
 * rate or a unit changes the number, while typing converts number and unit back into a rate. The
 * tests read both ends, the controls and the getters, so a wrong factor in either direction shows
 * up.
 */
#include <gtest/gtest.h>

#include "platform/ui/events.h"
#include "prefs_test_support.h"
#include "settings/panel/view_bitrate_set.h"

namespace pelmo::prefs {
namespace {

class BitrateEntry : public test::PageTest {
 protected:
  void SetUp() override {
    PageTest::SetUp();
    entry = new ViewBitrateSet({10, 10, 270, 25});
    window->content_view()->add_subview(entry);
    window->order_front();
  }
  float shown() const { return entry->ui_spin_bitrate()->get_value(); }
  std::int64_t unit_shown() const { return entry->ui_combo_bitrate_units()->get_value(); }
  // What the panel does after the user picked a unit in the pop-up.
  void pick_unit(std::int64_t index) {
    // Only the pop-up changes here; the refresh that follows makes the entry read the new unit
    // from it.
    entry->ui_combo_bitrate_units()->set_value(index);
    entry->refresh_from_combo();
  }

  ViewBitrateSet* entry = nullptr;
};

TEST_F(BitrateEntry, ShowsTheBitrateInEachUnit) {
  struct Case {
    std::uint32_t units;
    std::int64_t combo_index;
    float shown;
  };
  // The rate stays 8e9 bits/s, so the divisors show: 1e6 gives 8000, 1e9 gives 8, 8e6 gives 1000
  // and 8e9 gives 1.
  const Case cases[] = {{0, 0, 8000.0f}, {1, 1, 8.0f}, {2, 2, 1000.0f}, {3, 3, 1.0f},
                        // An unknown unit shows as Mbits/s and counts as such.
                        {7, 0, 8000.0f}};
  for (const Case& c : cases) {
    entry->set_bitrate_bits(8e9);
    entry->set_units(c.units);
    EXPECT_EQ(unit_shown(), c.combo_index) << c.units;
    EXPECT_FLOAT_EQ(shown(), c.shown) << c.units;
    // An unknown unit such as 7 comes back unchanged, although the pop-up shows item 0.
    EXPECT_EQ(entry->get_units(), c.units);
    EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 8e9);
  }
}

TEST_F(BitrateEntry, ANewUnitKeepsTheBitrate) {
  entry->set_bitrate_bits(8e9);
  entry->set_units(1);
  EXPECT_FLOAT_EQ(shown(), 8.0f);
  pick_unit(2);  // MBytes/s
  EXPECT_FLOAT_EQ(shown(), 1000.0f);
  EXPECT_EQ(entry->get_units(), 2u);
  EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 8e9);
}

TEST_F(BitrateEntry, AComboWithoutValueCountsAsGigabytes) {
  entry->set_units(0);
  // An empty pop-up falls back to unit 3, not to item 0 as an unknown number does.
  entry->ui_combo_bitrate_units()->set_no_value();
  entry->refresh_from_combo();
  EXPECT_EQ(entry->get_units(), 3u);
}

TEST_F(BitrateEntry, ATypedValueIsStoredInBitsPerSecond) {
  entry->set_bitrate_bits(8e9);
  entry->set_units(2);
  test::type_into(*entry->ui_spin_bitrate()->entry_value(), "2.5");
  // 2.5 MBytes/s is 2.5 * 8e6 = 2e7 bits/s.
  EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 2e7);
  EXPECT_EQ(unit_shown(), 2);

  entry->set_units(0);
  // The field evaluates arithmetic: 1500*2 is 3000 Mbits/s, hence 3e9.
  test::type_into(*entry->ui_spin_bitrate()->entry_value(), "1500*2");
  EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 3e9);
}

TEST_F(BitrateEntry, TheSpinBoxResetGivesEightGigabitsInTheCurrentUnit) {
  entry->set_bitrate_bits(1e6);
  entry->set_units(0);
  // An Option-click resets the number alone, so unit 0 stays and 8e9 reads as 8000.
  testing::click_at(*entry->ui_spin_bitrate()->entry_value(), {5, 5}, ui::kModOption);
  EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 8e9);
  EXPECT_FLOAT_EQ(shown(), 8000.0f);
  EXPECT_EQ(entry->get_units(), 0u);
}

TEST_F(BitrateEntry, ResetShowsOneGigabytePerSecond) {
  entry->set_bitrate_bits(5);
  entry->set_units(1);
  // Unlike the Option-click, this also moves the unit, from 1 to 3.
  entry->reset();
  EXPECT_FLOAT_EQ(shown(), 1.0f);
  EXPECT_EQ(unit_shown(), 3);
  EXPECT_DOUBLE_EQ(entry->get_bitrate_bits(), 8e9);
  EXPECT_EQ(entry->get_units(), 3u);
}

TEST_F(BitrateEntry, LaysTheUnitRightAfterTheNumberAndDisablesBoth) {
  // The two widths, 150 and 120, fill the 270 given in SetUp.
  EXPECT_EQ(entry->ui_spin_bitrate()->frame(), (ui::Rect{0, 0, 150, 25}));
  EXPECT_EQ(entry->ui_combo_bitrate_units()->frame(), (ui::Rect{150, 0, 120, 25}));
  entry->set_enabled_state(false);
  EXPECT_FALSE(entry->ui_spin_bitrate()->is_enabled());
  EXPECT_FALSE(entry->ui_combo_bitrate_units()->is_enabled());
  entry->set_enabled_state(true);
  EXPECT_TRUE(entry->ui_spin_bitrate()->is_enabled());
  EXPECT_TRUE(entry->ui_combo_bitrate_units()->is_enabled());
}

}  // namespace
}  // namespace pelmo::prefs
