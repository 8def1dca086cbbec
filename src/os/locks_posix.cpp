// POSIX: flock on lock files in a folder only this user can change.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/text.h"
#include "os/common_posix.h"
#include "os/locks.h"

namespace qm::os {

void FileLock::release() noexcept {
    if (handle_ < 0) return;
    // Removed while still locked: a taker that opened it meanwhile sees that it is gone.
    ::unlink(path_.c_str());
    ::close(static_cast<int>(handle_));  // closing releases the lock
    handle_ = -1;
}

Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    // A holder removes the file as it lets go; the file locked here must still be the one
    // at the path, or the lock guards nothing. Each round that finds it replaced means that
    // a holder let go meanwhile.
    for (int round = 0; round < 100; ++round) {
        Fd fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600));
        if (fd.get() < 0) return fail(error_reason(errno));
        int locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        while (locked != 0 && errno == EINTR) locked = ::flock(fd.get(), LOCK_EX | LOCK_NB);
        if (locked != 0) {
            if (errno == EWOULDBLOCK) return std::optional<FileLock>();
            return fail(error_reason(errno));
        }
        struct stat held {
        }, named{};
        if (::fstat(fd.get(), &held) != 0) return fail(error_reason(errno));
        if (::stat(path.c_str(), &named) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            return std::optional(FileLock(fd.release(), path));
        }
    }
    return std::optional<FileLock>();
}

namespace {

// A folder only this user can change: a real folder (not a link), owned by this user, with
// no write right for others.
bool private_folder(const std::filesystem::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           (st.st_mode & 022) == 0;
}

}  // namespace

namespace {

// The private cache folder: $XDG_CACHE_HOME, else ~/.cache (the home folder from $HOME or,
// without it, the user database).
std::optional<std::filesystem::path> cache_home() {
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') return std::filesystem::path(cache);
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/') {
        const passwd* entry = ::getpwuid(::geteuid());
        home = entry != nullptr ? entry->pw_dir : nullptr;
    }
    if (home == nullptr || home[0] != '/') return std::nullopt;
    return std::filesystem::path(home) / ".cache";
}

// Makes the folder (and, with `parents`, the folders above it) private to this user when
// missing; an existing entry is left as it is.
void make_private(const std::filesystem::path& folder, bool parents) {
    if (bad_path(folder)) return;
    if (::mkdir(folder.c_str(), 0700) == 0 || errno != ENOENT || !parents) return;
    make_private(folder.parent_path(), true);
    (void)::mkdir(folder.c_str(), 0700);
}

}  // namespace

Result<std::filesystem::path> lock_folder() {
    // In order: the run-time folder; the temporary folder, shared by every user of the
    // system, where another user may have taken the name first (a folder open to all, a link,
    // a file, a FIFO), which is then passed over and never followed; and this user's cache
    // folder, which no one else can take.
    std::vector<std::pair<std::filesystem::path, bool>> candidates;  // folder, make parents
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && private_folder(runtime)) {
        candidates.emplace_back(std::filesystem::path(runtime) / "quillmere", false);
    }
    const char* temp = std::getenv("TMPDIR");
    const std::filesystem::path base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
    candidates.emplace_back(base / ("quillmere-" + std::to_string(::geteuid())), false);
    if (const std::optional<std::filesystem::path> cache = cache_home()) {
        candidates.emplace_back(*cache / "quillmere" / "locks", true);
    }
    for (const auto& [folder, parents] : candidates) {
        make_private(folder, parents);
        if (private_folder(folder)) return folder;
    }
    return fail(utf8_lossy(candidates.back().first.native()) + " is not a private folder");
}

}  // namespace qm::os
