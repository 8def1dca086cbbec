#pragma once
// What is at a path: whether anything is, its kind and time, its canonical spelling, and the
// identity that names one file or folder whatever the spelling (identity_posix.cpp,
// identity_windows.cpp). Failures carry {reason} as made by error_reason() (os/errors.h).
#include <cstdint>
#include <filesystem>

#include "core/result.h"

namespace qm::os {

struct FileInfo {
    bool is_directory = false;
    std::int64_t last_write_ns = 0;  // nanoseconds since 1970-01-01 UTC
    std::uint64_t size = 0;          // bytes
};
// Follows links.
Result<FileInfo> metadata(const std::filesystem::path& path);
inline bool exists(const std::filesystem::path& path) {
    return metadata(path).ok();
}
// True when anything at all is at the path: a file, a folder, or a link, even one that leads
// nowhere (links are not followed). A failure to look counts as nothing there.
bool entry_exists(const std::filesystem::path& path);

// The absolute path with links resolved.
Result<std::filesystem::path> canonical(const std::filesystem::path& path);

// What names one file or folder whatever the spelling of its path (links followed): device
// and inode on POSIX, volume serial number and file index on Windows.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t index = 0;
    bool operator==(const FileIdentity&) const = default;
};
Result<FileIdentity> file_identity(const std::filesystem::path& path);

}  // namespace qm::os
