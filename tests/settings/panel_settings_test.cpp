/*
 * Checks the saved record of one window: its frame, its two flags and whether its position is
 * usable. Records are built from setters, XML attributes or a window, and can be written back as
 * attributes. Position validity is separate from the rest: it starts as true, is recomputed only
 * against a given list of screens and is not among the written attributes.
 */
#include "settings/panel_settings.h"

#include <gtest/gtest.h>

#include "prefs_test_support.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

namespace {

using prefs_test::capture_output;

// Leaves the visible, full screen and valid position flags at their defaults.
PanelSettings panel_at(double x, double y, double w, double h) {
  PanelSettings p;
  p.setCoord_x(x);
  p.setCoord_y(y);
  p.setWidth(w);
  p.setHeight(h);
  return p;
}

// The frame must lie inside a single screen, edges included. A frame at x 1500 with width 800 ends
// at 2300, past 1920, and fails even when a second screen covers the remainder.
TEST(PanelSettings, ValidOnlyWhenOneScreenHoldsTheWholeFrame) {
  const std::vector<PanelRect> one = {{0, 0, 1920, 1080}};
  const std::vector<PanelRect> two = {{0, 0, 1920, 1080}, {1920, 0, 1920, 1080}};
  struct Case {
    const char* what;
    PanelSettings panel;
    std::vector<PanelRect> screens;
    bool valid;
  } cases[] = {
      {"inside", panel_at(100.5, 200, 800, 600), one, true},
      {"right edge at 2300", panel_at(1500, 200, 800, 600), one, false},
      {"edges touching", panel_at(0, 0, 1920, 1080), one, true},
      {"below the screen", panel_at(100, -1, 800, 600), one, false},
      {"across two screens", panel_at(1500, 200, 800, 600), two, false},
      {"on the second screen", panel_at(2000, 200, 800, 600), two, true},
      {"no screens", panel_at(100, 200, 800, 600), {}, false},
  };
  for (Case& c : cases) {
    // Starting from the opposite answer proves that the update writes the flag in both directions.
    c.panel.setIs_valid_pos(!c.valid);
    c.panel.update_is_valid_pos(c.screens);
    EXPECT_EQ(c.panel.is_valid_pos(), c.valid) << c.what;
  }
}

TEST(PanelSettings, ReadsItsXmlAttributes) {
  const auto p = PanelSettings::create_with_xml_dict(XmlAttributes{{"name", "main_win"},
                                                                   {"is_visible", "YES"},
                                                                   {"is_full_screen", "yes"},
                                                                   {"x", "100.5"},
                                                                   {"y", "abc"},
                                                                   {"w", "800"},
                                                                   {"h", "600.25px"}});
  ASSERT_TRUE(p);
  EXPECT_TRUE(p->is_visible());
  EXPECT_FALSE(p->is_full_screen());  // the comparison is exact
  // Reading attributes makes no screen check, so the flag keeps its default.
  EXPECT_TRUE(p->is_valid_pos());
  // Text without a number reads as 0, and a number followed by other text keeps its leading part,
  // so 600.25px gives 600.25.
  EXPECT_EQ(p->get_panel_rect(), (PanelRect{100.5, 0.0, 800, 600.25}));
}

// Values pass through single precision, whose largest value is about 3.4e38, so 1e39 becomes
// infinite and is refused just like a missing attribute.
TEST(PanelSettings, MissingOrInfiniteCoordinateGivesNoRecord) {
  struct Case {
    XmlAttributes attrs;
    const char* message;
  } cases[] = {
      {{{"y", "1"}, {"w", "1"}, {"h", "1"}}, "Error coord x\n"},
      {{{"x", "1"}, {"y", "1e39"}, {"w", "1"}, {"h", "1"}}, "Error coord y\n"},
      {{{"x", "1"}, {"y", "2"}, {"h", "3"}}, "Error width\n"},
      // The first failure ends the reading: "h" is not looked at.
      {{{"x", "1"}, {"y", "2"}, {"w", "-1e300"}}, "Error width\n"},
      {{{"x", "1"}, {"y", "2"}, {"w", "3"}}, "Error height\n"},
  };
  for (const Case& c : cases) {
    std::optional<PanelSettings> p;
    const auto o = capture_output([&] { p = PanelSettings::create_with_xml_dict(c.attrs); });
    EXPECT_FALSE(p) << c.message;
    EXPECT_EQ(o.err, c.message);
  }
}

TEST(PanelSettings, NullWindowGivesAnEmptyFrame) {
  const PanelSettings p = PanelSettings::create_with_window(nullptr);
  EXPECT_EQ(p.get_panel_rect(), (PanelRect{0, 0, 0, 0}));
  EXPECT_FALSE(p.is_full_screen());
  EXPECT_FALSE(p.is_visible());
  EXPECT_TRUE(p.is_valid_pos());
}

// The record writes no name, so the caller has to add the one that tells panels apart in the file.
// Numbers get six decimals.
TEST(PanelSettings, WritesSixAttributes) {
  PanelSettings p = panel_at(100.5, -20, 800, 600);
  p.setIs_visible(true);
  PrefsXmlWriter w;
  w.start_element("panel");
  p.write(w);
  w.end_element();
  EXPECT_EQ(w.text(),
            "<panel is_visible=\"YES\" is_full_screen=\"NO\" x=\"100.500000\" y=\"-20.000000\" "
            "w=\"800.000000\" h=\"600.000000\" />");
}

}  // namespace
