#pragma once
// The local date and time of the backup folders' names (local_time_posix.cpp,
// local_time_windows.cpp).
#include <ctime>
#include <optional>

namespace qm::os {

// The local date and time; nothing when the time cannot be represented.
std::optional<std::tm> local_time(std::time_t when);

}  // namespace qm::os
