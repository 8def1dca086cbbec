// Windows: the arguments from the wide command line, converted to UTF-8.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "core/text.h"
#include "desktop/args.h"

namespace qm {

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(utf16_lossy(wide[i]));
    LocalFree(wide);
    return arguments;
}

}  // namespace qm
