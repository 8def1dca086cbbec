#pragma once
// The operating-system calls the core needs, one implementation per side
// (platform_posix.cpp, platform_windows.cpp). Everything returns a message on failure;
// messages carry {reason} as made by error_reason().
#include <filesystem>
#include <string>

#include "core/result.h"

namespace qm::platform {

// "{system message, trailing white space removed} (os error {code})".
std::string error_reason(int code);

// Reads a whole file; the failure message is the bare {reason}.
Result<std::string> read_file(const std::filesystem::path& path);

}  // namespace qm::platform
