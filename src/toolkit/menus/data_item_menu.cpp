/*
 * Builds menu items through a factory that turns a missing name into null; an empty name still
 * makes an item.
 */
#include "toolkit/menus/data_item_menu.h"

#include "platform/base/log.h"

namespace pelmo::toolkit {

std::shared_ptr<DataItemMenu> DataItemMenu::create(const std::optional<std::string>& name) {
  if (!name) {
    log_line("DataItemMenu name nil");
    return nullptr;
  }
  return std::shared_ptr<DataItemMenu>(new DataItemMenu(*name));
}

}  // namespace pelmo::toolkit
