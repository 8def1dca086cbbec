// Windows: making and listing folders; renames flush their own.
#include "os/common_windows.h"  // first: windows.h

#include <string>

#include "os/folders.h"

namespace qm::os {
namespace {

// The same climb as on POSIX, with Windows codes: ERROR_PATH_NOT_FOUND stands for a missing
// parent, and an existing entry counts only when it is a folder.
int make_directories(const std::filesystem::path& path) {
    if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS) return is_directory_at(path) ? 0 : code;
    const std::filesystem::path parent = path.parent_path();
    if (code != ERROR_PATH_NOT_FOUND || parent.empty() || parent == path) return code;
    if (const int parent_code = make_directories(parent)) return parent_code;
    if (::CreateDirectoryW(path.c_str(), nullptr)) return 0;
    const int again = last_error();
    // Made meanwhile by something else: a folder there is success.
    return again == ERROR_ALREADY_EXISTS && is_directory_at(path) ? 0 : again;
}
}  // namespace

Status create_directories(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::create_directory, path)) return failure(code);
    if (path.empty()) return success();
    if (const int code = make_directories(path)) return failure(code);
    return success();
}

Result<bool> create_directory(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::create_directory, path)) return fail(error_reason(code));
    if (::CreateDirectoryW(path.c_str(), nullptr)) return true;
    const int code = last_error();
    if (code == ERROR_ALREADY_EXISTS) return false;
    return fail(error_reason(code));
}

Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::list, path)) return fail(error_reason(code));
    // An empty path lists the current folder: the pattern becomes ".\*".
    const std::filesystem::path pattern =
        (path.empty() ? std::filesystem::path(L".") : path) / L"*";
    WIN32_FIND_DATAW found{};
    // FindExInfoBasic leaves the short 8.3 name unfilled; only cFileName is used.
    const HANDLE search = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found,
                                             FindExSearchNameMatch, nullptr, 0);
    std::vector<DirectoryEntry> entries;
    if (search == INVALID_HANDLE_VALUE) {
        const int code = last_error();
        // Only a drive root lacks "." and "..", so nothing found at all there means an empty
        // folder.
        if (code == ERROR_FILE_NOT_FOUND) return entries;  // an empty drive root
        return fail(error_reason(code));
    }
    do {
        const std::wstring name = found.cFileName;
        // continue in a do-while still runs the FindNextFileW condition, so the listing goes on.
        if (name == L"." || name == L"..") continue;
        // A reparse point (a link, a junction) is told by where it leads: metadata() opens it.
        const DWORD attributes = found.dwFileAttributes;
        // The reparse bit is tested before the folder bit: a junction carries both and still comes
        // out unknown.
        const EntryKind kind = (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0 ? EntryKind::unknown
                               : (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? EntryKind::directory
                                                                              : EntryKind::other;
        entries.push_back(DirectoryEntry{name, kind});
    } while (::FindNextFileW(search, &found));
    // The end, or a listing that broke off: the rest is unknown.
    const int code = last_error();
    ::FindClose(search);
    // FindNextFileW stopping with ERROR_NO_MORE_FILES is the normal end; any other code means a
    // listing cut short, and the partial entries are dropped.
    if (code != ERROR_NO_MORE_FILES) return fail(error_reason(code));
    return entries;
}

Status flush_directory(const std::filesystem::path& path) {
    // Renames are made with MOVEFILE_WRITE_THROUGH; folders have nothing more to flush.
    if (const int code = refused(FileOp::flush, path)) return failure(code);
    // Only the refusal check can fail here; any path, existing or not, succeeds.
    return success();
}
}  // namespace qm::os
