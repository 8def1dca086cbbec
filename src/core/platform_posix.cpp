// Linux and other POSIX systems.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "core/platform.h"
#include "core/platform_common.h"
#include "core/text.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif

namespace qm::platform {
namespace {

// The system would stop reading a path at a NUL character and act on a shorter one.
int bad_path(const std::filesystem::path& path) {
    return path.native().find('\0') == std::filesystem::path::string_type::npos ? 0 : EINVAL;
}

// The hook first, then the paths.
int refused(FileOp op, const std::filesystem::path& path, const std::filesystem::path& other = {}) {
    if (const int code = injected_fault(op)) return code;
    if (const int code = bad_path(path)) return code;
    return bad_path(other);
}

// Closes a descriptor once, whatever happens on the way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor over; this object no longer closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports the result.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

// One read, repeated while a signal interrupts it: the count, 0 at the end, or -1 (errno).
ssize_t read_retrying(int fd, char* into, std::size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, into, size);
        if (n >= 0 || errno != EINTR) return n;
    }
}

Status failure(int code) {
    return fail(error_reason(code));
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

bool is_directory_at(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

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

std::int64_t to_nanoseconds(const struct timespec& t) {
    constexpr std::int64_t per_second = 1'000'000'000;
    if (t.tv_sec > INT64_MAX / per_second - 1) return INT64_MAX;
    if (t.tv_sec < INT64_MIN / per_second + 1) return INT64_MIN;
    return static_cast<std::int64_t>(t.tv_sec) * per_second + t.tv_nsec;
}

// The first executable called `name` in the search path, ignoring empty (current folder)
// entries.
std::optional<std::string> find_in_search_path(const std::string& name) {
    const char* env = std::getenv("PATH");
    const std::string search = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        const std::string dir = search.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0 && !is_directory_at(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

}  // namespace

std::string error_reason(int code) {
    std::string text = std::strerror(code);
    return reason_text(std::move(text), code);
}

bool is_access_or_sharing_error(int code) {
    return code == EACCES || code == EPERM || code == EBUSY || code == ETXTBSY;
}

Result<std::string> read_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    Fd fd(-1);
    if (const int code = open_regular(path, fd)) return fail(open_reason(code));
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    // Straight into one allocation of the file's size: growing a string of tens of megabytes
    // step by step copies it over and over, and a buffer in between copies every byte twice.
    std::string bytes;
    struct stat st {};
    if (::fstat(fd.get(), &st) == 0 && st.st_size > 0) {
        bytes.resize(static_cast<std::size_t>(st.st_size));
    }
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read_retrying(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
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

Result<std::string> read_file_head(const std::filesystem::path& path, std::size_t limit) {
    if (const int code = refused(FileOp::open, path)) return fail(error_reason(code));
    Fd fd(-1);
    if (const int code = open_regular(path, fd)) return fail(open_reason(code));
    if (const int code = injected_fault(FileOp::read)) return fail(error_reason(code));
    std::string bytes(limit + 1, '\0');
    std::size_t got = 0;
    while (got < bytes.size()) {
        const ssize_t n = read_retrying(fd.get(), bytes.data() + got, bytes.size() - got);
        if (n < 0) return fail(error_reason(errno));
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    bytes.resize(got);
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

namespace {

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

Result<FileInfo> metadata(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::metadata, path)) return fail(error_reason(code));
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return fail(error_reason(errno));
    return FileInfo{S_ISDIR(st.st_mode), to_nanoseconds(st.st_mtim)};
}

bool entry_exists(const std::filesystem::path& path) {
    if (refused(FileOp::metadata, path)) return false;
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

Status remove_file(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::remove, path)) return failure(code);
    if (::unlink(path.c_str()) != 0) return failure(errno);
    return success();
}

Status flush_directory(const std::filesystem::path& path) {
    if (const int code = refused(FileOp::flush, path)) return failure(code);
    Fd fd(
        ::open(path.empty() ? "." : path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NONBLOCK));
    if (fd.get() < 0) return failure(errno);
    if (::fsync(fd.get()) != 0) return failure(errno);
    return success();
}

Result<std::filesystem::path> canonical(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr) return fail(error_reason(errno));
    std::filesystem::path result(resolved);
    std::free(resolved);
    return result;
}

Result<FileIdentity> file_identity(const std::filesystem::path& path) {
    if (const int code = bad_path(path)) return fail(error_reason(code));
    struct stat st {};
    if (::stat(path.empty() ? "." : path.c_str(), &st) != 0) return fail(error_reason(errno));
    return FileIdentity{static_cast<std::uint64_t>(st.st_dev),
                        static_cast<std::uint64_t>(st.st_ino)};
}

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

Result<std::filesystem::path> lock_folder() {
    std::filesystem::path folder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/' && private_folder(runtime)) {
        folder = std::filesystem::path(runtime) / "quillmere";
    } else {
        const char* temp = std::getenv("TMPDIR");
        const std::filesystem::path base = temp != nullptr && temp[0] == '/' ? temp : "/tmp";
        folder = base / ("quillmere-" + std::to_string(::geteuid()));
    }
    if (const int code = bad_path(folder)) return fail(error_reason(code));
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return fail(error_reason(errno));
    if (!private_folder(folder)) {
        return fail(utf8_lossy(folder.native()) + " is not a private folder");
    }
    return folder;
}

std::optional<std::filesystem::path> environment_path(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return std::nullopt;
    return std::filesystem::path(value);
}

std::optional<std::tm> local_time(std::time_t when) {
    std::tm result{};
    if (::localtime_r(&when, &result) == nullptr) return std::nullopt;
    return result;
}

std::optional<std::vector<std::string>> process_texts_in(const std::filesystem::path& proc_root) {
    Result<std::vector<std::filesystem::path>> entries = list_directory(proc_root);
    if (!entries) return std::nullopt;
    std::vector<std::string> texts;
    for (const std::filesystem::path& entry : *entries) {
        if (!is_ascii_digits(entry.native())) continue;
        // comm holds the name (at most 15 bytes); cmdline the whole command, which under
        // Wine or Proton names the Windows program with its full path.
        for (const char* file : {"comm", "cmdline"}) {
            Result<std::string> text = read_file(proc_root / entry / file);
            if (!text || text->empty()) continue;
            for (char& c : *text) {
                if (c == '\0' || c == '\n') c = ' ';
            }
            texts.push_back(std::move(*text));
        }
    }
    return texts;
}

std::optional<std::vector<std::string>> process_texts() {
    return process_texts_in("/proc");
}

namespace {

// Starts xdg-open on one argument, with no shell in between and nothing left for us to reap.
// With `wait_for_outcome` it says whether xdg-open managed: true when it ended well or still
// runs after a while (it started a program of its own); without, true once it is started.
bool start_opener(std::string argument, bool wait_for_outcome) {
    const std::optional<std::string> program = find_in_search_path("xdg-open");
    if (!program) return false;
    // Everything the children need is prepared here: after fork only async-signal-safe
    // calls are allowed.
    char name[] = "xdg-open";
    char* argv[] = {name, argument.data(), nullptr};
    int answer[2] = {-1, -1};
    if (::pipe2(answer, O_CLOEXEC) != 0) return false;
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The first child exits at once and is reaped here, so its child, the watcher, is adopted
    // by init and never becomes our zombie. The watcher starts xdg-open and reports through
    // the pipe how it ended; xdg-open may also stay with the program it started.
    const pid_t first = ::fork();
    if (first == 0) {
        if (::fork() == 0) {
            ::setsid();
            const pid_t opener = ::fork();
            if (opener == 0) {
                if (null_fd >= 0) {
                    ::dup2(null_fd, 0);
                    ::dup2(null_fd, 1);
                    ::dup2(null_fd, 2);
                }
                ::execv(program->c_str(), argv);
                ::_exit(127);
            }
            int status = 1;
            if (opener > 0) {
                while (::waitpid(opener, &status, 0) < 0 && errno == EINTR) {
                }
            }
            const char ended = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? '0' : '1';
            (void)!::write(answer[1], &ended, 1);
            ::_exit(0);
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    if (null_fd >= 0) ::close(null_fd);
    if (first > 0) {
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!wait_for_outcome) {
        ::close(answer[0]);
        return first > 0;
    }
    // xdg-open ends at once when it hands the target to a running program, or when it finds
    // none; one still running after this long has started a program of its own.
    constexpr int wait_ms = 2000;
    pollfd ready{answer[0], POLLIN, 0};
    int polled = 0;
    while ((polled = ::poll(&ready, 1, first > 0 ? wait_ms : 0)) < 0 && errno == EINTR) {
    }
    char ended = '1';
    const bool started =
        first > 0 && (polled == 0 || (::read(answer[0], &ended, 1) == 1 && ended == '0'));
    ::close(answer[0]);
    return started;
}

}  // namespace

bool open_in_file_browser(const std::filesystem::path& folder) {
    if (bad_path(folder)) return false;
    return start_opener(absolute_or_given(folder).native(), true);
}

bool open_link(std::string_view link) {
    if (!is_plain_link(link)) return false;
    return start_opener(std::string(link), false);
}

}  // namespace qm::platform
