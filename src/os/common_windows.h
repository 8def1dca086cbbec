#pragma once
// What the Windows side's files share inside the OS layer: windows.h (include this first), the
// path check, the refusal that asks the hook first, a handle that closes itself. Wide-character
// calls throughout, paths as their wstring.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>

#include <cstdint>
#include <filesystem>

#include "core/result.h"
#include "os/common.h"
#include "os/errors.h"
#include "os/fault_hook.h"

namespace qm::os {

// The system would stop reading a path at a NUL character and act on a shorter one.
inline int bad_path(const std::filesystem::path& path) {
    return path.native().find(L'\0') == std::filesystem::path::string_type::npos
               ? 0
               : ERROR_INVALID_NAME;
}

// The hook first, then the paths.
inline int refused(FileOp op, const std::filesystem::path& path,
                   const std::filesystem::path& other = {}) {
    if (const int code = injected_fault(op)) return code;
    if (const int code = bad_path(path)) return code;
    return bad_path(other);
}

inline int last_error() {
    return static_cast<int>(::GetLastError());
}

inline Status failure(int code) {
    return fail(error_reason(code));
}

// A file time as nanoseconds since 1970-01-01 UTC, clamped to what 64 bits hold.
inline std::int64_t unix_nanoseconds(const FILETIME& time) {
    // FILETIME counts 100 ns steps since 1601-01-01.
    const std::int64_t ticks = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    constexpr std::int64_t epoch_ticks = 116444736000000000;
    const std::int64_t since_1970 = ticks - epoch_ticks;
    if (since_1970 > INT64_MAX / 100) return INT64_MAX;
    if (since_1970 < INT64_MIN / 100) return INT64_MIN;
    return since_1970 * 100;
}

inline bool is_directory_at(const std::filesystem::path& path) {
    const DWORD attributes = ::GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Opening with this sharing mode leaves other programs free to read, write and delete.
inline constexpr DWORD share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// Closes a handle once, whatever happens on the way out.
class Handle {
  public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    ~Handle() {
        if (valid()) ::CloseHandle(handle_);
    }
    bool valid() const { return handle_ != INVALID_HANDLE_VALUE && handle_ != nullptr; }
    HANDLE get() const { return handle_; }
    // Hands the handle over; this object no longer closes it.
    HANDLE release() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return handle;
    }
    // Closes now and reports the result.
    int close() {
        const HANDLE handle = handle_;
        handle_ = INVALID_HANDLE_VALUE;
        return ::CloseHandle(handle) ? 0 : last_error();
    }

  private:
    HANDLE handle_;
};

}  // namespace qm::os
