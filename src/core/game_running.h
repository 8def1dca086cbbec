#pragma once
// Is Dark Deity running? (a process whose name contains "darkdeity.exe", any case)
#include <filesystem>

namespace qm {

bool game_is_running();

#ifndef _WIN32
// The same check against a /proc-like tree (tests use a fake process table).
bool game_is_running_in(const std::filesystem::path& proc_root);
#endif

}  // namespace qm
