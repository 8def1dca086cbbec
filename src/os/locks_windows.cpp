// Windows: LockFileEx on lock files in this user's temporary folder (or local application
// data folder).
#include "os/common_windows.h"  // first: windows.h

#include <cstdint>
#include <optional>
#include <vector>

#include "os/environment.h"
#include "os/locks.h"

namespace qm::os {

void FileLock::release() noexcept {
    // Closing releases the lock. The file stays: deleting it would race with a taker, and
    // the temporary folder is cleared by the system.
    if (handle_ != -1) ::CloseHandle(reinterpret_cast<HANDLE>(handle_));
    handle_ = -1;
}

Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    Handle file(::CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, share_all, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    OVERLAPPED whole{};
    if (::LockFileEx(file.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                     &whole)) {
        return std::optional(FileLock(reinterpret_cast<std::intptr_t>(file.release()), path));
    }
    const int code = last_error();
    if (code == ERROR_LOCK_VIOLATION || code == ERROR_IO_PENDING) return std::optional<FileLock>();
    return fail(error_reason(code));
}

namespace {

// Makes the folder and any missing folders above it; true when it is there.
bool make_folders(const std::filesystem::path& folder) {
    if (::CreateDirectoryW(folder.c_str(), nullptr) || last_error() == ERROR_ALREADY_EXISTS) {
        return is_directory_at(folder);
    }
    if (last_error() != ERROR_PATH_NOT_FOUND || folder.parent_path() == folder) return false;
    return make_folders(folder.parent_path()) &&
           (::CreateDirectoryW(folder.c_str(), nullptr) || is_directory_at(folder));
}

}  // namespace

Result<std::filesystem::path> lock_folder() {
    // The temporary folder is this user's own on Windows; where it cannot be had, this user's
    // local application data folder.
    std::vector<std::filesystem::path> candidates;
    wchar_t temp[MAX_PATH + 2] = {};
    const DWORD length = ::GetTempPathW(MAX_PATH + 2, temp);
    if (length > 0 && length <= MAX_PATH + 1) {
        candidates.push_back(std::filesystem::path(std::wstring(temp, length)) / L"Quillmere-locks");
    }
    if (const std::optional<std::filesystem::path> local = environment_path("LOCALAPPDATA");
        local && local->is_absolute()) {
        candidates.push_back(*local / L"Quillmere" / L"locks");
    }
    int code = ERROR_PATH_NOT_FOUND;
    for (const std::filesystem::path& folder : candidates) {
        if (make_folders(folder)) return folder;
        code = last_error();
    }
    return fail(error_reason(code));
}

}  // namespace qm::os
