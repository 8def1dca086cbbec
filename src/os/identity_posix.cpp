// POSIX: stat, lstat and realpath.
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "os/common_posix.h"
#include "os/identity.h"

namespace qm::os {

// Answers what is at a path with stat, lstat and realpath: metadata follows links, entry_exists
// sees a link itself, canonical gives the absolute spelling with links resolved, and file_identity
// gives device and inode. Each checks the path first, and failures carry error_reason of errno.
Result<FileInfo> metadata(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::metadata, path)) return fail(error_reason(code));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(error_reason(errno));
    return FileInfo{S_ISDIR(st.st_mode), to_nanoseconds(st.st_mtim),
                    static_cast<std::uint64_t>(st.st_size)};
}

bool entry_exists(const std::filesystem::path& path) {
    // A refused path or a failed lstat both count as nothing there.
    if (refused(FileOp::metadata, path)) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    // realpath allocates the string with malloc; it is copied into a path before being freed.
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return fail(error_reason(errno));
    std::filesystem::path result(resolved);
    std::free(resolved);
    return result;
}

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    struct stat st {};
    // An empty path means the current directory.
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return fail(error_reason(errno));
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

}  // namespace qm::os
