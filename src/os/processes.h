#pragma once
// The process table, read to tell whether the game runs (processes_posix.cpp,
// processes_windows.cpp).
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace qm::os {

// The names and command lines of the running processes, one text each (not lower-cased);
// nothing when the process table cannot be read.
std::optional<std::vector<std::string>> process_texts();
#ifndef _WIN32
// The same from a /proc-like tree, so tests can use a fake process table.
std::optional<std::vector<std::string>> process_texts_in(const std::filesystem::path& proc_root);
#endif

}  // namespace qm::os
