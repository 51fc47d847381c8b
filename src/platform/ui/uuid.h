// New random UUIDs in their upper-case text form ("9F3C...-..."), the identity of tasks.
#pragma once

#include <string>

namespace pelmo::ui {

std::string new_uuid_string();

}  // namespace pelmo::ui
