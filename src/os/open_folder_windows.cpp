// Windows: Explorer, started from the Windows folder itself.
#include "os/common_windows.h"  // first: windows.h

#include <string>

#include "os/open_folder.h"

namespace qm::os {

namespace {

// Starts explorer.exe from the Windows folder itself (never from the search path) on one
// argument, without waiting for it: a folder opens in a window, a link goes to the program
// registered for its scheme.
bool start_explorer(const std::wstring& target) {
    wchar_t windows[MAX_PATH + 1] = {};
    const UINT length = ::GetWindowsDirectoryW(windows, MAX_PATH + 1);
    if (length == 0 || length > MAX_PATH) return false;
    const std::wstring explorer = std::wstring(windows, length) + L"\\explorer.exe";
    std::wstring command = L"\"" + explorer + L"\" \"" + target + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process{};
    if (!::CreateProcessW(explorer.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          nullptr, &startup, &process)) {
        return false;
    }
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
    return true;
}

}  // namespace

bool open_in_file_browser(const std::filesystem::path& folder) {
    if (bad_path(folder)) return false;
    std::wstring target = absolute_or_given(folder).make_preferred().native();
    // A trailing backslash would escape the closing quote.
    while (target.size() > 3 && target.back() == L'\\') target.pop_back();
    if (!target.empty() && target.back() == L'\\') target += L'.';
    return start_explorer(target);
}

bool open_link(std::string_view link) {
    if (!is_plain_link(link)) return false;
    return start_explorer(std::wstring(link.begin(), link.end()));  // plain links are ASCII
}

}  // namespace qm::os
