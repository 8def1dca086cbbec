// POSIX: making, listing and flushing folders.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#include <cerrno>
#include <string_view>

#include "os/common_posix.h"
#include "os/folders.h"

namespace qm::os {
namespace {

int make_directories(const std::filesystem::path& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    const int code = errno;
    if (code == EEXIST) return is_directory_at(path) ? 0 : EEXIST;
    const std::filesystem::path parent = path.parent_path();
    if (code != ENOENT || parent.empty() || parent == path) return code;
    if (const int parent_code = make_directories(parent)) return parent_code;
    if (::mkdir(path.c_str(), 0777) == 0) return 0;
    if (errno == EEXIST && is_directory_at(path)) return 0;
    return errno;
}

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

Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::list, path)) return fail(error_reason(code));
    DIR* dir = ::opendir(path.c_str());
    if (dir == nullptr) return fail(error_reason(errno));
    std::vector<DirectoryEntry> entries;
    for (;;) {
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
        if (name == "." || name == "..") continue;
        entries.push_back(DirectoryEntry{std::string(name), entry_kind(entry->d_type)});
    }
}

Status flush_directory(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::flush, path)) return failure(code);
    Fd fd(
        ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failure(errno);
    if (::fsync(fd.get()) != 0) return failure(errno);
    return success();
}

}  // namespace qm::os
