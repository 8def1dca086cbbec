// Windows: the console of the starting command line when there is one, message boxes when
// not.
#include <windows.h>

#include <cstdio>
#include <string>

#include "desktop/start_messages.h"

namespace qm {
namespace {

std::wstring to_wide(const std::string& utf8) {
    const int size =
        MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(), size);
    return wide;
}

void message_box(const std::string& text, UINT icon) {
    MessageBoxW(nullptr, to_wide(text).c_str(), L"Quillmere", MB_OK | icon | MB_SETFOREGROUND);
}

// Standard output as it was handed over (a pipe, a file), or the parent's console.
bool have_standard_output() {
    const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
    if (out != nullptr && out != INVALID_HANDLE_VALUE) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;
    return std::freopen("CONOUT$", "w", stdout) != nullptr;
}

}  // namespace

void print_text(const std::string& text) {
    if (!have_standard_output()) {
        message_box(text, MB_ICONINFORMATION);
        return;
    }
    std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
}

void show_start_failure(const std::string& text) {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
    message_box(text, MB_ICONERROR);
}

}  // namespace qm
