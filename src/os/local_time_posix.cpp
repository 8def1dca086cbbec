// POSIX: localtime_r.
#include "os/local_time.h"

namespace qm::os {

// Converts the time to the local date and time with localtime_r, or nothing when it fails.
std::optional<std::tm> local_time(std::time_t when) {
    std::tm result{};
    if (::localtime_r(&when, &result) == nullptr) return std::nullopt;
    return result;
}

}  // namespace qm::os
