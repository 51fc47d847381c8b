// Shared pieces of the spin box tests: recorders of the delegate reports and a way to type
// a text into a spin box's entry as the user does (click, replace the text, Return).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/harness.h"
#include "toolkit/text/view_text_entry.h"

namespace pelmo::toolkit::test {

template <class V>
struct Report {
  long tag;
  V value;
  bool operator==(const Report&) const = default;
};

// Clicks the entry (which starts the edit), replaces its text by `text` key by key and
// presses Return.
inline void type_into(ViewTextEntry& entry, const std::string& text) {
  testing::click_at(entry, {5, 5});
  entry.set_text("");
  testing::type_text(entry, text);
  testing::press_key(entry, Qt::Key_Return);
}

}  // namespace pelmo::toolkit::test
