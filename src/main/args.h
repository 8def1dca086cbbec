#pragma once
// The command-line arguments as UTF-8 texts, the program's own path first.
#include <string>
#include <vector>

namespace qm {

#ifdef _WIN32
// Windows hands main() arguments in the ANSI code page; these come from the wide command
// line instead, so any folder name survives (args_windows.cpp).
std::vector<std::string> program_arguments(int argc, char** argv);
#else
inline std::vector<std::string> program_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv, argv + argc);
}
#endif

}  // namespace qm
