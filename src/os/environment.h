#pragma once
// What the system keeps for this user as paths: environment variables and, on Windows,
// Steam's entry in the registry (environment_posix.cpp, environment_windows.cpp). The
// desktop's UTF-8 texts of environment variables are desktop/environment.h.
#include <filesystem>
#include <optional>

namespace qm::os {

// The value of an environment variable as a path; nothing when it is not set.
std::optional<std::filesystem::path> environment_path(const char* name);

#ifdef _WIN32
// Steam's folder as the registry names it (HKCU\Software\Valve\Steam, SteamPath); nothing
// when Steam never ran for this user.
std::optional<std::filesystem::path> registry_steam_folder();
#endif

}  // namespace qm::os
