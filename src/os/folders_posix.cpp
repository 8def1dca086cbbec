// POSIX: making, listing and flushing folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "os/at_posix.h"
#include "os/common_posix.h"
#include "os/folders.h"

namespace qm::os {
namespace {

// Tries mkdir on the path first and climbs only when that fails with ENOENT, making the parent the
// same way and then trying again; 0 or an errno value. Example: with only "a" present, "a/b/c"
// fails ENOENT, "a/b" is made, then "a/b/c" is made.
int make_directories(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int code = errno;
    // An existing entry counts only when it is a folder; a file at the path gives EEXIST.
    if (code == EEXIST) return is_directory_at(path) ? 0 : EEXIST;
    const std::filesystem::path parent = path.parent_path();
    // The climb stops at an empty parent (a bare relative name) or where the parent is the path
    // itself (the root), so the recursion always ends.
    if (code != ENOENT || parent.empty() || parent == path) return code;
    if (const int parent_code = make_directories(parent)) return parent_code;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    // Something else may make the folder between the parent and this mkdir; a folder found there
    // counts as made.
    if (errno == EEXIST && is_directory_at(path)) return 0;
    return errno;
}

// Only DT_DIR counts as a folder; a link or an unsaid type is left for metadata() to tell.
EntryKind entry_kind(unsigned char type) {
    switch (type) {
        case DT_DIR:
            return EntryKind::directory;
        case DT_LNK:
        case DT_UNKNOWN:
            return EntryKind::unknown;
        default:
            return EntryKind::other;
    }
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
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    if (errno == EEXIST) return false;
    return fail(error_reason(errno));
}

Result<std::vector<DirectoryEntry>> list_fd(int fd) {
    // The listing goes through a descriptor of its own, so the one passed in stays open and
    // keeps its place.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0) return fail(error_reason(errno));
    DIR* dir = ::fdopendir(own);
    if (dir == nullptr) {
        const int code = errno;
        ::close(own);
        return fail(error_reason(code));
    }
    ::rewinddir(dir);
    std::vector<DirectoryEntry> entries;
    for (;;) {
        // readdir returns null both at the end and on failure; errno cleared beforehand is what
        // tells them apart.
        errno = 0;
        const dirent* entry = ::readdir(dir);
        if (entry == nullptr) {
            // The end, or a listing that broke off (errno set): the rest is unknown.
            const int code = errno;
            ::closedir(dir);
            if (code != 0) return fail(error_reason(code));
            return entries;
        }
        const std::string_view name = entry->d_name;
        // Every listing holds "." and ".."; they are never entries of the folder.
        if (name == "." || name == "..") continue;
        entries.push_back(DirectoryEntry{std::string(name), entry_kind(entry->d_type)});
    }
}

Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::list, path)) return fail(error_reason(code));
    // O_DIRECTORY makes the open fail (ENOTDIR) when the path is not a folder; fd closes at the
    // end of the scope, which list_fd allows since it lists through a copy of its own.
    Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return fail(error_reason(errno));
    return list_fd(fd.get());
}

// An fsync on the folder's descriptor is what makes a rename into it durable.
Status flush_fd(int fd) {
    if (::fsync(fd) != 0) return failure(errno);
    return success();
}

Status flush_directory(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::flush, path)) return failure(code);
    Fd fd(
        ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failure(errno);
    return flush_fd(fd.get());
}

}  // namespace qm::os
