// POSIX: one file's bytes in and out, through descriptors.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

#include "os/at_posix.h"
#include "os/common_posix.h"
#include "os/copy_steps.h"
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

// A new file at the name. Whatever was there (a stale file, a link) is unlinked first rather
// than truncated, so the bytes never land in a file that another name shares.
Result<int> create_fresh(int dir, const std::filesystem::path& name, mode_t mode, bool replace,
                         const FileKeep& keep) {
    const int flags = O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC;
    int fd = ::openat(dir, name.c_str(), flags, mode);
    if (fd < 0 && errno == EEXIST && replace) {
        if (::unlinkat(dir, name.c_str(), 0) != 0) return Failure{error_reason(errno)};
        fd = ::openat(dir, name.c_str(), flags, mode);
    }
    if (fd < 0) return Failure{error_reason(errno)};
    apply_keep(fd, keep);
    return fd;
}

// open_regular's answers for anything that is neither a regular file nor a folder, and for a
// link that is not to be followed.
constexpr int not_regular = -1;
constexpr int is_link = -2;

// Opens a regular file for reading: 0, not_regular, is_link, EISDIR or another errno value.
// The kind is asked before opening (opening a device can act on it) and again on the open file
// (the entry can change in between); O_NONBLOCK keeps a FIFO that slips in from blocking the
// open, and O_NOFOLLOW a link that slips in from being followed. `opened`, if given, gets
// what the open file answered.
int open_regular(int dir, const std::filesystem::path& name, bool follow_links, Fd& out,
                 struct stat* opened = nullptr) {
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, follow_links ? 0 : AT_SYMLINK_NOFOLLOW) != 0) {
        return errno;
    }
    if (S_ISLNK(st.st_mode)) return is_link;
    if (S_ISDIR(st.st_mode)) return EISDIR;
    if (!S_ISREG(st.st_mode)) return not_regular;
    const int flags =
        O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY | (follow_links ? 0 : O_NOFOLLOW);
    Fd fd(::openat(dir, name.c_str(), flags));
    if (fd.get() < 0) return !follow_links && errno == ELOOP ? is_link : errno;
    if (::fstat(fd.get(), &st) != 0) return errno;
    if (!S_ISREG(st.st_mode)) return not_regular;
    if (opened) *opened = st;
    const int status = ::fcntl(fd.get(), F_GETFL);
    if (status >= 0) (void)::fcntl(fd.get(), F_SETFL, status & ~O_NONBLOCK);
    out.reset(fd.release());
    return 0;
}

// The reason text for open_regular's answer.
std::string open_reason(int code) {
    if (code == not_regular) return not_regular_reason;
    if (code == is_link) return link_reason;
    return error_reason(code);
}

// Reads what is left of the file into `bytes`, which holds what was read so far, stopping
// once it holds more than `limit` bytes.
int read_rest(int fd, std::string& bytes, std::size_t limit) {
    char buffer[1 << 16];
    while (bytes.size() <= limit) {
        const std::size_t want = std::min(sizeof buffer, limit + 1 - bytes.size());
        const ssize_t n = read_retrying(fd, buffer, want);
        if (n < 0) return errno;
        if (n == 0) break;
        bytes.append(buffer, static_cast<std::size_t>(n));
    }
    return 0;
}

// A file of many megabytes to be flushed is sent to the disk as it is written, a window at
// a time, the window before waited for: the final flush has little left to do, and the
// writing keeps pace with the disk, so progress told as bytes are written moves while the
// disk works instead of stopping at the flush. Failures here are the final flush's to report.
class FlushAhead {
  public:
    FlushAhead(int fd, bool flush_to_disk) : fd_(flush_to_disk ? fd : -1) {}
    void wrote(std::size_t bytes) {
#ifdef __linux__
        written_ += static_cast<off_t>(bytes);
        if (fd_ < 0 || written_ - started_ < window) return;
        if (started_ > waited_) {
            (void)::sync_file_range(
                fd_, waited_, started_ - waited_,
                SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        }
        waited_ = started_;
        (void)::sync_file_range(fd_, started_, written_ - started_, SYNC_FILE_RANGE_WRITE);
        started_ = written_;
#else
        (void)bytes;
#endif
    }

  private:
#ifdef __linux__
    static constexpr off_t window = off_t{8} << 20;
    off_t written_ = 0;
    off_t started_ = 0;  // sent to the disk up to here
    off_t waited_ = 0;   // on the disk up to here
#endif
    int fd_;
};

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

Result<std::string> read_file_at(int dir, const std::filesystem::path& name, bool follow_links,
                                 std::size_t limit, const ReadProgress& progress) {
    if (const int code = refused(FileOp::open, name)) return fail(error_reason(code));
    Fd fd(-1);
    struct stat st {};
    if (const int code = open_regular(dir, name, follow_links, fd, &st)) {
        return fail(open_reason(code));
    }
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    // Straight into one allocation of the file's size: growing a string of tens of megabytes
    // step by step copies it over and over, and a buffer in between copies every byte twice.
    // That allocation is an earlier load's buffer when one is kept (memory.h), its pages mapped
    // already; a fresh one is filled a step at a time, because the system maps fresh memory as
    // it is first touched, which for a large file can take longer than the reading itself: that
    // cost comes step by step with the progress instead of all before it.
    std::string bytes;
    std::size_t size = 0;
    if (st.st_size > 0) {
        size = std::min(static_cast<std::size_t>(st.st_size), limit + 1);
        bytes = take_bytes(size);
    }
    std::size_t got = 0;
    while (got < size) {
        const std::size_t asked = std::min(size - got, read_step);
        if (bytes.size() < got + asked) bytes.resize(got + asked);  // fresh memory only
        const ssize_t n = read_retrying(fd.get(), bytes.data() + got, asked);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
        if (progress) progress(got, size);
    }
    bytes.resize(got);
    // Whatever follows: a file that grew meanwhile, or one whose size was not known.
    if (const int code = read_rest(fd.get(), bytes, limit)) return fail(error_reason(code));
    return bytes;
}

Result<std::string> read_file(const std::filesystem::path& path, std::size_t limit,
                              const ReadProgress& progress) {
    return read_file_at(AT_FDCWD, path, true, limit, progress);
}

Status read_chunks_at(int dir, const std::filesystem::path& name, bool follow_links,
                      std::size_t chunk, const ChunkVisit& visit) {
    if (const int code = refused(FileOp::open, name)) return failure(code);
    Fd fd(-1);
    if (const int code = open_regular(dir, name, follow_links, fd)) return fail(open_reason(code));
    if (const int code = injected_fault(FileOp::read)) return failure(code);
    std::string buffer(std::max<std::size_t>(chunk, 1), '\0');
    for (;;) {
        const ssize_t n = read_retrying(fd.get(), buffer.data(), buffer.size());
        if (n < 0) return failure(errno);
        if (n == 0) return success();
        visit(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
}

Status write_pieces_at(int dir, const std::filesystem::path& name, const PieceSource& pieces,
                       bool flush_to_disk, const FileKeep& keep) {
    if (const int code = refused(FileOp::open, name)) return failure(code);
    Result<int> opened = create_fresh(dir, name, 0666, true, keep);
    if (!opened) return fail(opened.error());
    Fd fd(*opened);
    if (const int code = injected_fault(FileOp::write)) return failure(code);
    int failed = 0;  // the first failure; the pieces after it are not written
    FlushAhead ahead(fd.get(), flush_to_disk);
    pieces([&](std::string_view piece) {
        if (failed != 0) return;
        failed = write_all(fd.get(), piece.data(), piece.size());
        ahead.wrote(piece.size());
    });
    if (failed != 0) return failure(failed);
    return finish_file(fd, flush_to_disk);
}

Status write_file_at(int dir, const std::filesystem::path& name, std::string_view bytes,
                     bool flush_to_disk, const FileKeep& keep) {
    return write_pieces_at(
        dir, name, [bytes](const auto& put) { put(bytes); }, flush_to_disk, keep);
}

Status write_pieces(const std::filesystem::path& path, const PieceSource& pieces,
                    bool flush_to_disk, const FileKeep& keep) {
    return write_pieces_at(AT_FDCWD, path, pieces, flush_to_disk, keep);
}

Status read_chunks(const std::filesystem::path& path, std::size_t chunk, const ChunkVisit& visit) {
    return read_chunks_at(AT_FDCWD, path, true, chunk, visit);
}

Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep) {
    return write_file_at(AT_FDCWD, path, bytes, flush_to_disk, keep);
}

Result<CopySource> copy_file_at(int from_dir, const std::filesystem::path& from_name,
                                bool follow_links, int to_dir, const std::filesystem::path& to_name,
                                CopyMode mode, bool flush_to_disk, const FileKeep& keep,
                                const CopyProgress& progress) {
    if (const int code = refused(FileOp::copy, from_name, to_name)) {
        return fail(error_reason(code));
    }
    Fd source(-1);
    switch (const int opened = open_regular(from_dir, from_name, follow_links, source)) {
        case 0:
            break;
        case is_link:
            return CopySource::link;
        case not_regular:
        case EISDIR:
            return CopySource::not_regular;
        case ENOENT:  // gone, or a link that leads nowhere
        case ELOOP:   // or in a loop
            return CopySource::missing;
        default:
            return fail(error_reason(opened));
    }
    struct stat st {};
    if (::fstat(source.get(), &st) != 0) return fail(error_reason(errno));
    Result<int> opened =
        create_fresh(to_dir, to_name, st.st_mode & 0777, mode == CopyMode::replace, keep);
    if (!opened) return fail(opened.error());
    Fd target(*opened);
    CopySteps steps(progress, static_cast<std::uint64_t>(st.st_size));
    FlushAhead ahead(target.get(), flush_to_disk);
    char buffer[1 << 16];
    for (;;) {
        const ssize_t n = read_retrying(source.get(), buffer, sizeof buffer);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        if (const int code = write_all(target.get(), buffer, static_cast<std::size_t>(n))) {
            return fail(error_reason(code));
        }
        ahead.wrote(static_cast<std::size_t>(n));
        steps.copied(static_cast<std::uint64_t>(n));
    }
    if (Status finished = finish_file(target, flush_to_disk); !finished) {
        return fail(finished.error());
    }
    steps.whole();
    return CopySource::copied;
}

Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep,
                       const CopyProgress& progress) {
    Result<CopySource> copied =
        copy_file_at(AT_FDCWD, from, true, AT_FDCWD, to, mode, flush_to_disk, keep, progress);
    if (!copied) return fail(copied.error());
    return *copied == CopySource::copied;
}

WriteTarget target_at(int dir, const std::filesystem::path& name) {
    WriteTarget target;
    target.path = name;
    if (bad_path(name)) return target;
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, 0) != 0) return target;
    target.exists = true;
    if (!S_ISREG(st.st_mode)) return target;
    target.links = static_cast<std::uint64_t>(st.st_nlink);
    target.keep =
        FileKeep{true, static_cast<std::uint32_t>(st.st_mode & 0777), st.st_uid, st.st_gid, 0};
    // A file without any write permission bit is read-only for everyone: root, whom the
    // system would let write it, keeps off it too. Otherwise the system is asked for this user.
    if ((st.st_mode & 0222) == 0) {
        target.read_only = true;
    } else if (::faccessat(dir, name.c_str(), W_OK, AT_EACCESS) != 0 &&
               (errno == EACCES || errno == EPERM || errno == EROFS)) {
        target.read_only = true;
    }
    return target;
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
    }
    WriteTarget found = target_at(AT_FDCWD, target.path);
    found.path = target.path;
    return found;
}

Status rename_at(int from_dir, const std::filesystem::path& from, int to_dir,
                 const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return failure(code);
    if (::renameat(from_dir, from.c_str(), to_dir, to.c_str()) != 0) return failure(errno);
    return success();
}

Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return rename_at(AT_FDCWD, from, AT_FDCWD, to);
}

Result<bool> rename_no_replace_at(int from_dir, const std::filesystem::path& from, int to_dir,
                                  const std::filesystem::path& to) {
    if (const int code = refused(FileOp::rename, from, to)) return fail(error_reason(code));
#if defined(__linux__) && defined(SYS_renameat2)
    if (::syscall(SYS_renameat2, from_dir, from.c_str(), to_dir, to.c_str(), RENAME_NOREPLACE) ==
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
    if (::linkat(from_dir, from.c_str(), to_dir, to.c_str(), 0) == 0) {
        ::unlinkat(from_dir, from.c_str(), 0);
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EPERM && errno != ENOTSUP && errno != EOPNOTSUPP && errno != ENOSYS) {
        return fail(error_reason(errno));
    }
    // File systems without hard links (FAT): check as late as possible, then rename.
    struct stat st {};
    if (::fstatat(to_dir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) return false;
    if (::renameat(from_dir, from.c_str(), to_dir, to.c_str()) != 0) {
        return fail(error_reason(errno));
    }
    return true;
}

Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to) {
    return rename_no_replace_at(AT_FDCWD, from, AT_FDCWD, to);
}

Status remove_at(int dir, const std::filesystem::path& name) {
    if (const int code = refused(FileOp::remove, name)) return failure(code);
    if (::unlinkat(dir, name.c_str(), 0) != 0) return failure(errno);
    return success();
}

Status remove_file(const std::filesystem::path& path) {
    return remove_at(AT_FDCWD, path);
}

}  // namespace qm::os
