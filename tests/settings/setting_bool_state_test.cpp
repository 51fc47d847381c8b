/*
 * Covers two small pieces of the saved preferences: a store of named booleans and the benchmark
 * dialog's mode. Both are fed XML attributes as the reader would deliver them, and their console
 * output is captured, since bad input is reported there and not by an exception. The last test
 * goes the other way and checks what the dialog writes.
 */
#include "settings/setting_bool_state.h"

#include <gtest/gtest.h>

#include "prefs_test_support.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"
#include "settings/settings_dialog_benchmark.h"

namespace {

using prefs_test::capture_output;

TEST(SettingBoolState, DefaultsAndReplacement) {
  SettingBoolState s;
  EXPECT_TRUE(s.get_val_for_key("never", true));
  EXPECT_FALSE(s.get_val_for_key("never", false));
  // The two lookups above only returned their defaults; they did not create an entry.
  EXPECT_FALSE(s.have_val_for_key("never"));
  s.set_val_for_arr_keys(true, {"prefs_import", "prefs_warning"});
  s.set_val_for_key(false, "prefs_import");
  EXPECT_FALSE(s.get_val_for_key("prefs_import", true));
  EXPECT_TRUE(s.get_val_for_key("prefs_warning", false));
  EXPECT_TRUE(s.have_val_for_key("prefs_import"));
  EXPECT_EQ(s.description(), "SettingBoolState : {prefs_import = NO; prefs_warning = YES; }");
  SettingBoolState copy = s;
  copy.set_val_for_key(true, "prefs_import");
  EXPECT_FALSE(s.get_val_for_key("prefs_import", true));  // copies own their entries
}

TEST(SettingBoolState, XmlEntries) {
  struct Case {
    XmlAttributes attrs;
    std::optional<bool> stored;  // under "prefs_import"
    const char* message;
  } cases[] = {
      {{{"k", "prefs_import"}, {"v", "YES"}}, true, ""},
      {{{"k", "prefs_import"}, {"v", "yes"}}, false, ""},
      {{{"k", "prefs_import"}, {"v", ""}}, false, ""},
      {{{"k", "prefs_import"}},
       std::nullopt,
       "Invalid XML Attribute for SettingBoolState : key : prefs_import ; Val : (null)\n"},
      {{{"v", "YES"}},
       std::nullopt,
       "Invalid XML Attribute for SettingBoolState : key : (null) ; Val : YES\n"},
  };
  for (const Case& c : cases) {
    SettingBoolState s;
    // Only the exact text "YES" stores true; other text, even an empty value, stores false. An
    // entry lacking its key or its value is logged and stores nothing.
    const auto o = capture_output([&] { s.set_entry_for_xml_attribute(c.attrs); });
    EXPECT_EQ(o.err, c.message);
    if (c.stored) {
      // The default is the opposite of the expected value, so a missing entry cannot pass for a
      // stored one.
      EXPECT_EQ(s.get_val_for_key("prefs_import", !*c.stored), *c.stored);
    } else {
      EXPECT_TRUE(s.dict_values().empty());
    }
  }
}

TEST(SettingsDialogBenchmark, ReadsItsMode) {
  struct Case {
    XmlAttributes attrs;
    bool handled;
    uint32_t mode;  // starting from 1
    const char* printed;
  } cases[] = {
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}, {"v", "2"}}, true, 2, ""},
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}, {"v", "0"}}, true, 0, ""},
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}, {"v", "3"}},
       true,
       0,
       "Invalid player benchmark ui mode mode : 3\n"},
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}, {"v", "abc"}}, true, 0, ""},
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}, {"v", "4294967296"}}, true, 0, ""},
      {{{"d", "benchmark_dialog"}, {"k", "other"}, {"v", "2"}}, false, 1, ""},
      {{{"d", "benchmark_dialog"}, {"k", "ui_mode"}}, false, 1, ""},
  };
  for (const Case& c : cases) {
    SettingsDialogBenchmark b;
    // Starting from 1 tells three outcomes apart: a valid value replaces it, an unusable one
    // resets it to 0, and unhandled attributes leave it at 1. The value 4294967296 is 2^32, one
    // more than 32 bits hold; like "abc" it gives 0 with no message, while 3 is reported.
    b.setUi_mode(1);
    bool handled = false;
    const auto o = capture_output([&] { handled = b.set_with_xml_attribute(c.attrs); });
    EXPECT_EQ(handled, c.handled) << c.attrs.description();
    EXPECT_EQ(b.ui_mode(), c.mode) << c.attrs.description();
    EXPECT_EQ(o.out, c.printed);
    EXPECT_EQ(o.err, "");
  }
}

TEST(SettingsDialogBenchmark, WritesOnlyKnownModes) {
  // The setter takes 7 as it is; the limit shows at writing, where an unknown mode goes out as 0.
  for (const auto& [stored, written] : {std::pair{0u, "0"}, {1u, "1"}, {2u, "2"}, {7u, "0"}}) {
    SettingsDialogBenchmark b;
    b.setUi_mode(stored);
    PrefsXmlWriter w;
    b.write(w);
    // No document or root was started on this writer, so the text is the bare element without
    // declaration or indent.
    EXPECT_EQ(w.text(), std::string("<dialog_params d=\"benchmark_dialog\" k=\"ui_mode\" v=\"") +
                            written + "\" />");
  }
}

}  // namespace
