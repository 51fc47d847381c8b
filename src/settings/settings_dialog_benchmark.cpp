/*
 * Reads and writes the benchmark dialog's mode as a single XML element. The setter stores whatever
 * it is given, so writing checks the range again although reading lets only 0, 1 and 2 through.
 */
#include "settings/settings_dialog_benchmark.h"

#include "platform/base/number_text.h"
#include "settings/prefs_output.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

bool SettingsDialogBenchmark::set_with_xml_attribute(const XmlAttributes& attrs) {
  const std::string* k = attrs.find("k");
  const std::string* v = attrs.find("v");
  if (!k || !v || *k != "ui_mode") return false;
  const std::optional<uint64_t> mode = pelmo::parse_unsigned_integer_part(*v);
  // Above UINT32_MAX the mode becomes 0 without a message, while 3 up to that limit also gives 0
  // but prints one.
  if (!mode || *mode > UINT32_MAX) {
    ui_mode_ = 0;
  } else if (*mode > 2) {
    prefs_print("Invalid player benchmark ui mode mode : " + pelmo::format_unsigned(*mode) + "\n");
    ui_mode_ = 0;
  } else {
    ui_mode_ = static_cast<uint32_t>(*mode);
  }
  return true;
}

void SettingsDialogBenchmark::write(PrefsXmlWriter& writer) const {
  writer.start_element("dialog_params");
  writer.write_attribute("d", "benchmark_dialog");
  writer.write_attribute("k", "ui_mode");
  writer.write_attribute("v",
                         pelmo::format_unsigned(ui_mode_ == 1 || ui_mode_ == 2 ? ui_mode_ : 0));
  writer.end_element();
}
