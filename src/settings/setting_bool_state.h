// Named boolean interface states (guide visibility, trackpad options, dialog
// checkboxes, open preference groups), each read with a default, so a new state needs
// no new property. Entries only accumulate: one read from the file stays and is
// written back even when nothing uses its key.
#pragma once

#include <map>
#include <string>
#include <vector>

class PrefsXmlWriter;
class XmlAttributes;

class SettingBoolState {
 public:
  void set_val_for_key(bool val, const std::string& key);
  void set_val_for_arr_keys(bool val, const std::vector<std::string>& keys);
  bool get_val_for_key(const std::string& key, bool default_val) const;
  bool have_val_for_key(const std::string& key) const;

  // Attributes of a `ui_bool_setting` element: `k` the key, `v` "YES" for YES.
  void set_entry_for_xml_attribute(const XmlAttributes& attrs);
  // One `ui_bool_setting` element per entry, in key order.
  void write(PrefsXmlWriter& writer) const;

  const std::map<std::string, bool>& dict_values() const { return dict_values_; }
  // "SettingBoolState : {key = YES; ...}"
  std::string description() const;

  bool operator==(const SettingBoolState&) const = default;

 private:
  std::map<std::string, bool> dict_values_;
};
