// Windows: the wide environment and the registry.
#include "os/common_windows.h"  // first: windows.h

#include <cwchar>
#include <string>

#include "os/environment.h"

namespace qm::os {

std::optional<std::filesystem::path> environment_path(const char* name) {
    std::wstring wide_name;
    // Each byte becomes one wide character, so only an ASCII name reaches the system unchanged.
    for (const char* c = name; *c != '\0'; ++c) wide_name += static_cast<wchar_t>(*c);
    ::SetLastError(0);
    DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
    // Zero means either not set or set but empty; the last error was cleared before the call, so
    // only a fresh ERROR_ENVVAR_NOT_FOUND reads as not set.
    if (size == 0) {
        if (::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
        return std::filesystem::path();
    }
    for (;;) {
        std::wstring value(size, L'\0');
        const DWORD length = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(), size);
        if (length == 0) return std::nullopt;
        // A length below the buffer's size is the text without its NUL (a 4-character value in 5
        // slots gives 4); otherwise it is the size now needed.
        if (length < size) {
            value.resize(length);
            return std::filesystem::path(value);
        }
        size = length;  // it grew meanwhile
    }
}

std::optional<std::filesystem::path> registry_steam_folder() {
    DWORD bytes = 0;
    const auto read = [&bytes](wchar_t* into) {
        return ::RegGetValueW(HKEY_CURRENT_USER, L"Software\\Valve\\Steam", L"SteamPath",
                              RRF_RT_REG_SZ, nullptr, into, &bytes);
    };
    // With no buffer, RegGetValueW reports the bytes needed, terminator included; ERROR_MORE_DATA
    // on the read means the value grew, so there are up to three tries.
    for (int attempt = 0; attempt < 3; ++attempt) {  // the value may grow between the calls
        if (read(nullptr) != ERROR_SUCCESS || bytes < sizeof(wchar_t)) return std::nullopt;
        std::wstring value(bytes / sizeof(wchar_t), L'\0');
        const LSTATUS status = read(value.data());
        if (status == ERROR_MORE_DATA) continue;
        if (status != ERROR_SUCCESS) return std::nullopt;
        // Cuts at the first NUL, dropping the terminator; a value holding nothing counts as no
        // folder.
        value.resize(::wcsnlen(value.c_str(), value.size()));
        if (value.empty()) return std::nullopt;
        return std::filesystem::path(value);
    }
    return std::nullopt;
}
}  // namespace qm::os
