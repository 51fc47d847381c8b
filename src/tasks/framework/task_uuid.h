// New random (version 4) UUIDs in their upper-case text form, the identity of tasks.
#pragma once

#include <string>

namespace pelmo::tasks {

std::string new_task_uuid();

}  // namespace pelmo::tasks
