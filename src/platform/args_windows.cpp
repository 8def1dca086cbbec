// Windows: the arguments from the wide command line, converted to UTF-8.
#include <windows.h>

#include <shellapi.h>

#include <string>
#include <vector>

#include "platform/args.h"

namespace qm {
namespace {

// Asks for the size first: with length -1 the count includes the terminating zero, so "ab" gives
// 3; 0 (failure) or 1 (empty text) yields an empty string.
std::string to_utf8(const wchar_t* text) {
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1) return {};
    std::string result(static_cast<std::size_t>(size), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, result.data(), size, nullptr, nullptr);
    result.pop_back();  // the terminating zero
    return result;
}

}  // namespace

std::vector<std::string> program_arguments(int argc, char** argv) {
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // Without the wide list, the narrow argv is used as it stands.
    if (!wide) return std::vector<std::string>(argv, argv + argc);
    std::vector<std::string> arguments;
    arguments.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) arguments.push_back(to_utf8(wide[i]));
    // Freed only after every argument has been copied out.
    LocalFree(wide);
    return arguments;
}

}  // namespace qm
