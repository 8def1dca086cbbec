// POSIX: the environment's bytes as they are.
#include <cstdlib>

#include "os/environment.h"

namespace qm::os {

std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::filesystem::path(value);
}

}  // namespace qm::os
