// POSIX: the value's bytes as they are.
#include <cstdlib>

#include "desktop/environment.h"

namespace qm {

std::optional<std::string> environment_variable(const char* name) {
    if (const char* value = std::getenv(name)) return std::string(value);
    return std::nullopt;
}

}  // namespace qm
