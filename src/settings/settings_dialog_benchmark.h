// The mode last chosen in the benchmark dialog: 0 "Basic", 1 "Advanced", 2 "Expert".
#pragma once

#include <cstdint>

class PrefsXmlWriter;
class XmlAttributes;

class SettingsDialogBenchmark {
 public:
  uint32_t ui_mode() const { return ui_mode_; }
  void setUi_mode(uint32_t mode) { ui_mode_ = mode; }

  // Attributes of the `dialog_params` element of the benchmark dialog. Returns true
  // when `k` is "ui_mode" and `v` is present: a mode above 2 prints a message and
  // gives 0, a value that is not a number gives 0 silently.
  bool set_with_xml_attribute(const XmlAttributes& attrs);
  // One `dialog_params` element; a stored mode other than 1 or 2 is written 0.
  void write(PrefsXmlWriter& writer) const;

  bool operator==(const SettingsDialogBenchmark&) const = default;

 private:
  uint32_t ui_mode_ = 0;
};
