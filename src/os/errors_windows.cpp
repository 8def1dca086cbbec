// Windows: system error codes and FormatMessage's text.
#include "os/common_windows.h"  // first: windows.h

#include <utility>

#include "core/text.h"
#include "os/errors.h"

namespace qm::os {

std::string error_reason(int code) {
    wchar_t* buffer = nullptr;
    const DWORD length = ::FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, static_cast<DWORD>(code), 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length > 0 && buffer != nullptr
                           ? utf16_lossy(std::wstring_view(buffer, length))
                           : std::string("Unknown error");
    if (buffer != nullptr) ::LocalFree(buffer);
    return reason_text(std::move(text), code);
}

// Access denied on Windows is most often a file that the game, cloud sync or an antivirus
// scanner holds open; it counts as held.
ErrorKind error_kind(int code) {
    switch (code) {
        case ERROR_ACCESS_DENIED:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_USER_MAPPED_FILE:
            return ErrorKind::held;
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return ErrorKind::disk_full;
        case ERROR_WRITE_PROTECT:
            return ErrorKind::read_only;
        default:
            return ErrorKind::other;
    }
}

std::string not_found_reason() {
    return error_reason(ERROR_FILE_NOT_FOUND);
}

}  // namespace qm::os
