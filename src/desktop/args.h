#pragma once
// The command-line arguments as UTF-8 texts, the program's own path first.
#include <string>
#include <vector>

namespace qm {

// POSIX: argv as it is. Windows: main() gets its arguments in the ANSI code page; these come
// from the wide command line instead, so any folder name survives.
std::vector<std::string> program_arguments(int argc, char** argv);

}  // namespace qm
