// Windows: the value read from the wide environment, as UTF-8.
#include "core/paths.h"
#include "desktop/environment.h"
#include "os/environment.h"

namespace qm {

std::optional<std::string> environment_variable(const char* name) {
    if (const auto value = os::environment_path(name)) return path_text(*value);
    return std::nullopt;
}

}  // namespace qm
