// Windows: attributes, final paths and file indexes.
#include "os/common_windows.h"  // first: windows.h

#include <cstdint>
#include <string>

#include "os/identity.h"

namespace qm::os {

Result<FileInfo> metadata(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::metadata, path)) return fail(error_reason(code));
    // The attributes come without opening the file (the backup manager asks for every
    // backup on every frame). A link (reparse point) is followed by opening it instead.
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (::GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) &&
        (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
        return FileInfo{(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                        unix_nanoseconds(data.ftLastWriteTime),
                        (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
    }
    // Opening with no access right follows links and ignores other programs' sharing modes.
    Handle file(::CreateFileW(path.c_str(), 0, share_all, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return fail(error_reason(last_error()));
    return FileInfo{(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                    unix_nanoseconds(info.ftLastWriteTime),
                    (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow};
}

bool entry_exists(const std::filesystem::path& path) {
    if (refused(FileOp::metadata, path)) return false;
    // The attributes of a link (reparse point) are its own: it is not followed.
    return ::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    const DWORD size = ::GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (size == 0) return fail(error_reason(last_error()));
    std::wstring full(size, L'\0');
    const DWORD length = ::GetFullPathNameW(path.c_str(), size, full.data(), nullptr);
    if (length == 0 || length >= size) return fail(error_reason(last_error()));
    full.resize(length);
    if (!is_directory_at(full) && ::GetFileAttributesW(full.c_str()) == INVALID_FILE_ATTRIBUTES) {
        return fail(error_reason(last_error()));
    }
    return std::filesystem::path(full);
}

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    // No access right: follows links, ignores sharing modes, opens folders too.
    Handle file(::CreateFileW(path.empty() ? L"." : path.c_str(), 0, share_all, nullptr,
                              OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file.valid()) return fail(error_reason(last_error()));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!::GetFileInformationByHandle(file.get(), &info)) return fail(error_reason(last_error()));
    return FileIdentity{
        info.dwVolumeSerialNumber,
        (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}
}  // namespace qm::os
