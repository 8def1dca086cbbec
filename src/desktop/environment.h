#pragma once
// Environment variables as UTF-8 texts.
#include <optional>
#include <string>

namespace qm {

// Nothing when the variable is not set. Windows keeps the environment in UTF-16; the C
// runtime's copy is in the ANSI code page and loses the letters outside it, so the value is
// read wide there.
std::optional<std::string> environment_variable(const char* name);

}  // namespace qm
