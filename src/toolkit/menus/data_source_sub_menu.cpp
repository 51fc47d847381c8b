/*
 * Keeps a menu's items in display order and answers questions about them by index. The filling
 * methods end in add_data_item(), which drops null, so the loops here can dereference entries
 * unchecked. The index methods except get_data_item_for_index() go through item_at(), whose null
 * for a bad index becomes false, null or no value.
 */
#include "toolkit/menus/data_source_sub_menu.h"

namespace pelmo::toolkit {

// Only the items are replaced: the original value, section tag and rectangle stay as they were.
void DataSourceSubMenu::set_array_str(const std::vector<std::string>& names) {
  clear();
  for (const std::string& name : names) add_str_to_array(name);
}

void DataSourceSubMenu::add_str_to_array(const std::optional<std::string>& name) {
  if (!name) return;
  add_data_item(DataItemMenu::create(name));
}

void DataSourceSubMenu::add_data_source_to_array(std::shared_ptr<DataSourceSubMenu> list,
                                                 const std::optional<std::string>& name) {
  if (!name) return;
  // create() answers null only without a name, and that case has already returned, so the item can
  // be used unchecked. A null `list` makes an ordinary item.
  auto item = DataItemMenu::create(name);
  item->set_sub_data_src(std::move(list));
  add_data_item(std::move(item));
}

void DataSourceSubMenu::add_data_item(std::shared_ptr<DataItemMenu> item) {
  if (item) array_data_.push_back(std::move(item));
}

bool DataSourceSubMenu::set_tooltip(std::optional<std::string> tooltip, std::size_t index) {
  DataItemMenu* item = item_at(index);
  if (!item) return false;
  item->set_tooltip(std::move(tooltip));
  return true;
}

bool DataSourceSubMenu::set_state(bool enabled, std::size_t index) {
  DataItemMenu* item = item_at(index);
  if (!item) return false;
  item->set_enabled(enabled);
  return true;
}

bool DataSourceSubMenu::set_checked_state(bool checked, std::size_t index) {
  DataItemMenu* item = item_at(index);
  if (!item) return false;
  item->set_checked(checked);
  return true;
}

std::optional<std::string> DataSourceSubMenu::get_str_for_index(std::size_t index) const {
  const DataItemMenu* item = item_at(index);
  if (!item) return std::nullopt;
  return item->name();
}

// No value means either a bad index or an item without a tooltip.
std::optional<std::string> DataSourceSubMenu::get_tooltip_for_index(std::size_t index) const {
  const DataItemMenu* item = item_at(index);
  if (!item) return std::nullopt;
  return item->tooltip();
}

bool DataSourceSubMenu::get_state_for_index(std::size_t index) const {
  const DataItemMenu* item = item_at(index);
  return item && item->enabled();
}

std::shared_ptr<DataSourceSubMenu> DataSourceSubMenu::get_data_src_for_index(std::size_t index) const {
  const DataItemMenu* item = item_at(index);
  return item ? item->sub_data_src() : nullptr;
}

std::shared_ptr<DataItemMenu> DataSourceSubMenu::get_data_item_for_index(std::size_t index) const {
  return index < array_data_.size() ? array_data_[index] : nullptr;
}

// An attached list counts even when it is empty.
bool DataSourceSubMenu::is_sub_menu_at_index(std::size_t index) const {
  const DataItemMenu* item = item_at(index);
  return item && item->is_sub_menu_parent();
}

std::int64_t DataSourceSubMenu::get_index_str(const std::optional<std::string>& name) const {
  if (!name) return -1;
  for (std::size_t i = 0; i < array_data_.size(); ++i) {
    if (array_data_[i]->name() == *name) return static_cast<std::int64_t>(i);
  }
  return -1;
}

// Items A and a disabled B with tooltip T give four lines: "DataSourceSubMenu : (", "    A,", "
// B ; Inactif ; Tooltip : T" and ")". An empty list gives "DataSourceSubMenu : ()".
std::string DataSourceSubMenu::description() const {
  std::string text = "DataSourceSubMenu : (";
  for (std::size_t i = 0; i < array_data_.size(); ++i) {
    const DataItemMenu& item = *array_data_[i];
    text += i == 0 ? "\n    " : ",\n    ";
    text += item.name();
    if (!item.enabled()) text += " ; Inactif";
    if (item.tooltip()) text += " ; Tooltip : " + *item.tooltip();
  }
  text += array_data_.empty() ? ")" : "\n)";
  return text;
}

}  // namespace pelmo::toolkit
