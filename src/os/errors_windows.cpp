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

bool is_access_or_sharing_error(int code) {
    return code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION ||
           code == ERROR_LOCK_VIOLATION || code == ERROR_USER_MAPPED_FILE;
}

std::string not_found_reason() {
    return error_reason(ERROR_FILE_NOT_FOUND);
}

}  // namespace qm::os
