/*
 * Keeps booleans in a map sorted by key and moves them to and from XML. Lookups do not add
 * entries, so a key that was never set gives the caller's default and is not written out.
 */
#include "settings/setting_bool_state.h"

#include "platform/base/log.h"
#include "settings/prefs_xml_reader.h"
#include "settings/prefs_xml_writer.h"

void SettingBoolState::set_val_for_key(bool val, const std::string& key) {
  // A later value replaces an earlier one, so of two elements with the same key the last one read
  // counts.
  dict_values_[key] = val;
}

void SettingBoolState::set_val_for_arr_keys(bool val, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) set_val_for_key(val, key);
}

bool SettingBoolState::get_val_for_key(const std::string& key, bool default_val) const {
  const auto it = dict_values_.find(key);
  return it == dict_values_.end() ? default_val : it->second;
}

bool SettingBoolState::have_val_for_key(const std::string& key) const {
  return dict_values_.count(key) != 0;
}

void SettingBoolState::set_entry_for_xml_attribute(const XmlAttributes& attrs) {
  const std::string* k = attrs.find("k");
  const std::string* v = attrs.find("v");
  if (!k || !v) {
    pelmo::log_line(
        "Invalid XML Attribute for SettingBoolState : key : " + (k ? *k : std::string("(null)")) +
        " ; Val : " + (v ? *v : std::string("(null)")));
    return;
  }
  // The comparison is exact: "yes" or "1" is stored as false, and from then on the caller's
  // default no longer applies to that key.
  set_val_for_key(*v == "YES", *k);
}

void SettingBoolState::write(PrefsXmlWriter& writer) const {
  for (const auto& [key, val] : dict_values_) {
    writer.start_element("ui_bool_setting");
    writer.write_attribute("k", key);
    writer.write_attribute("v", val ? "YES" : "NO");
    writer.end_element();
  }
}

std::string SettingBoolState::description() const {
  std::string out = "SettingBoolState : {";
  for (const auto& [key, val] : dict_values_) {
    out += key + " = " + (val ? "YES" : "NO") + "; ";
  }
  out.push_back('}');
  return out;
}
