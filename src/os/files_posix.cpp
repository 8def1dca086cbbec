// POSIX: one file's bytes in and out, through descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "os/common_posix.h"
#include "os/files.h"
#include "os/memory.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace qm::os {
namespace {

// One read, repeated while a signal interrupts it: the count, 0 at the end, or -1 (errno).
ssize_t read_retrying(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

// Writes every byte, repeating interrupted writes; a write that accepts nothing fails.
int write_all(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        if (n == 0) return EIO;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return 0;
}

// Gives a new file the owner, group and permission bits of the file it replaces, before any
// byte is written. Owner and group change only where the system allows it (as root, or to
// a group of this user); a file system that keeps no such things keeps the defaults.
void apply_keep(int fd, const FileKeep& keep) {
    if (!keep.present) return;
    if (keep.owner >= 0 && keep.group >= 0 &&
        ::fchown(fd, static_cast<uid_t>(keep.owner), static_cast<gid_t>(keep.group)) != 0) {
        // Then at least the group; where even that is refused the file keeps the defaults.
        [[maybe_unused]] const int group_kept =
            ::fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(keep.group));
    }
    // After the owner: changing it may clear bits.
    (void)::fchmod(fd, static_cast<mode_t>(keep.mode & 07777));
}

// A new file at the path. Whatever was there (a stale file, a link) is unlinked first rather
// than truncated, so the bytes never land in a file that another name shares.
Result<int> create_fresh(const std::filesystem::path& path, mode_t mode, bool replace,
                         const FileKeep& keep) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::open(path.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST && replace) {
        if (::unlink(path.c_str()) != 0) return Failure{error_reason(errno)};
        fd = ::open(path.c_str(), flags, mode);
    }
    if (fd < 0) return Failure{error_reason(errno)};
    apply_keep(fd, keep);
    return fd;
}

// open_regular's answer for anything that is neither a regular file nor a folder.
constexpr int not_regular = -1;

// Opens a regular file for reading: 0, not_regular, EISDIR or another errno value. The kind is
// asked before opening (opening a device can act on it) and again on the open file (the entry can
// change in between); O_NONBLOCK keeps a FIFO that slips in from blocking the open.
int open_regular(const std::filesystem::path& path, Fd& out) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return errno;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return not_regular;
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) return errno;
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return not_regular;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
    out.reset(fd.release());
    return 0;
}

// The reason text for open_regular's answer.
std::string open_reason(int code) {
    return code == not_regular ? std::string(not_regular_reason) : error_reason(code);
}

// Flushes (when asked) and closes a file that was just written.
Status finish_file(Fd& fd, bool flush_to_disk) {
    if (flush_to_disk) {
        if (const int code = injected_fault(FileOp::flush)) return failure(code);
        if (::fsync(fd.get()) != 0) return failure(errno);
    }
    if (const int code = injected_fault(FileOp::close)) return failure(code);
    if (const int code = fd.close()) return failure(code);
    return success();
}

}  // namespace

Result<std::string> read_file(const std::filesystem::path& path, const ReadProgress& progress) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    Fd fd(-1);
    if (const int code = open_regular(path, fd)) return fail(open_reason(code));
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    // Straight into one allocation of the file's size: growing a string of tens of megabytes
    // step by step copies it over and over, and a buffer in between copies every byte twice.
    std::string bytes;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        reserve_bytes(bytes, static_cast<std::size_t>(st.st_size));
        bytes.resize(static_cast<std::size_t>(st.st_size));
    }
    std::size_t got = 0;
    while (got < bytes.size()) {
        const std::size_t asked = std::min(bytes.size() - got, read_step);
        const ssize_t n = read_retrying(fd.get(), bytes.data() + got, asked);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (progress) progress(got, bytes.size());
    }
    bytes.resize(got);
    // Whatever follows: a file that grew meanwhile, or one whose size was not known.
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read_retrying(fd.get(), buffer, sizeof buffer);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return bytes;
}

Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep) {
    if (const int code = refused(FileOp::open, path)) return failure(code);
    Result<int> opened = create_fresh(path, 0666, true, keep);
    if (!opened) return fail(opened.error());
    Fd fd(*opened);
    if (const int code = injected_fault(FileOp::write)) return failure(code);
    if (const int code = write_all(fd.get(), bytes.data(), bytes.size())) return failure(code);
    return finish_file(fd, flush_to_disk);
}

Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep) {
    if (const int code = refused(FileOp::copy, from, to)) return fail(error_reason(code));
    Fd source(-1);
    const int opened_source = open_regular(from, source);
    // A folder, a FIFO, a device or a link that leads nowhere (or in a loop) holds no save.
    if (opened_source == not_regular || opened_source == EISDIR || opened_source == ENOENT ||
        opened_source == ELOOP) {
        return false;
    }
    if (opened_source != 0) return fail(error_reason(opened_source));
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) return fail(error_reason(errno));
    Result<int> opened = create_fresh(to, st.st_mode & 0777, mode == CopyMode::replace, keep);
    if (!opened) return fail(opened.error());
    Fd target(*opened);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = ::read(source.get(), buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail(error_reason(errno));
        }
        if (n == 0) break;
        if (const int code = write_all(target.get(), buffer, static_cast<std::size_t>(n))) {
            return fail(error_reason(code));
        }
    }
    if (Status finished = finish_file(target, flush_to_disk); !finished) {
        return fail(finished.error());
    }
    return true;
}

WriteTarget write_target(const std::filesystem::path& path) {
    WriteTarget target;
    target.path = path;
    if (bad_path(path)) return target;
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return target;
    if (S_ISLNK(st.st_mode)) {
        // The link stays; the file it leads to gets the new bytes. A link that leads nowhere
        // is replaced like any other entry.
        char* resolved = ::realpath(path.c_str(), nullptr);
        if (resolved == nullptr) return target;
        target.path = resolved;
        std::free(resolved);
        if (::stat(target.path.c_str(), &st) != 0) return target;
    }
    target.exists = true;
    if (!S_ISREG(st.st_mode)) return target;
    target.keep =
        FileKeep{true, static_cast<std::uint32_t>(st.st_mode & 0777), st.st_uid, st.st_gid, 0};
    // Asked of the system for this user: root may write a file without write bits.
    if (::faccessat(AT_FDCWD, target.path.c_str(), W_OK, AT_EACCESS) != 0 &&
        (errno == EACCES || errno == EPERM || errno == EROFS)) {
        target.read_only = true;
    }
    return target;
}

Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return failure(code);
    if (::rename(from.c_str(), to.c_str()) != 0) return failure(errno);
    return success();
}

Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return fail(error_reason(code));
#if defined(__linux__) && defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) ==
        0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP && errno != EOPNOTSUPP) {
        return fail(error_reason(errno));
    }
#endif
    // Without renameat2: a hard link never replaces anything, and dropping the old name
    // afterwards completes the move. A left-over old name is harmless: write_file unlinks
    // before it creates.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) {
        return fail(error_reason(errno));
    }
    // File systems without hard links (FAT): check as late as possible, then rename.
    struct stat st {};
    if (::lstat(to.c_str(), &st) == 0) return false;
    if (::rename(from.c_str(), to.c_str()) != 0) return fail(error_reason(errno));
    return true;
}

Status remove_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::remove, path)) return failure(code);
    if (::unlink(path.c_str()) != 0) return failure(errno);
    return success();
}

}  // namespace qm::os
