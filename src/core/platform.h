#pragma once
// The operating-system calls the core needs, one implementation per side
// (platform_posix.cpp, platform_windows.cpp). Everything returns a message on failure;
// messages carry {reason} as made by error_reason().
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/result.h"

namespace qm::platform {

// "{system message, trailing white space removed} (os error {code})".
std::string error_reason(int code);
// True for the codes that say access was denied or another program holds the file (the
// game, cloud sync, an antivirus scanner).
bool is_access_or_sharing_error(int code);

// The file operations a test can make fail (see set_fault_hook).
enum class FileOp {
    open,
    write,
    flush,
    close,
    rename,
    copy,
    create_directory,
    list,
    metadata,
    remove,
    read
};

// Test seam: every file operation below asks the hook first; a non-zero answer makes that
// operation fail with that system error code (errno on POSIX, a Windows error code on
// Windows). An empty function removes the hook.
void set_fault_hook(std::function<int(FileOp)> hook);

// The reason given for anything that is not a regular file: a folder, a FIFO, a device.
inline constexpr const char* not_regular_reason = "not a regular file";

// Reads a whole regular file (links followed). Nothing waits: a FIFO or a device is refused
// with not_regular_reason. Other failures give the bare {reason}.
Result<std::string> read_file(const std::filesystem::path& path);
// The first bytes of a regular file, at most `limit` + 1 of them: a result longer than `limit`
// says the file is larger, without reading (or holding) the rest. Refuses as read_file does.
Result<std::string> read_file_head(const std::filesystem::path& path, std::size_t limit);

// What a file that replaces another takes over from it.
struct FileKeep {
    bool present = false;     // false: a new file gets the system's defaults
    std::uint32_t mode = 0;   // POSIX permission bits
    std::int64_t owner = -1;  // POSIX owner and group
    std::int64_t group = -1;
    std::uint32_t attributes = 0;  // Windows attributes (hidden, system, archive, ...)
};

// Where a write to `path` lands: the path itself or, when it is a symbolic link, the file
// the link points to, so that the link stays. Never fails: a path that cannot be inspected
// counts as a new file.
struct WriteTarget {
    std::filesystem::path path;
    bool exists = false;
    bool read_only = false;  // it exists and this user may not write it
    FileKeep keep;
};
WriteTarget write_target(const std::filesystem::path& path);

// Puts a new file with exactly these bytes at the path, replacing a file that is there
// (on POSIX a stale entry is unlinked first, so nothing is written through a link). The new
// file takes what `keep` holds. With `flush_to_disk` the bytes reach stable storage before
// the file is closed. Failure: the bare {reason}; what was written so far may remain.
Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk,
                  const FileKeep& keep = {});

enum class CopyMode { new_file, replace };
// Copies the bytes of the regular file `from` to `to`; the copy takes what `keep` holds, or
// else the permission bits of `from`. new_file fails when something exists at `to`. False,
// with nothing made, when `from` holds no data to copy: it is not a regular file (a folder,
// a FIFO, a device) or a link that leads nowhere.
Result<bool> copy_file(const std::filesystem::path& from, const std::filesystem::path& to,
                       CopyMode mode, bool flush_to_disk, const FileKeep& keep = {});

// Renames `from` to `to` in one step, replacing a file at `to`.
Status rename_replace(const std::filesystem::path& from, const std::filesystem::path& to);
// Renames `from` to `to` in one step unless something exists at `to`: false then, and
// nothing changed.
Result<bool> rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to);

// Creates the folder and any missing parents; an existing folder is accepted.
Status create_directories(const std::filesystem::path& path);
// Creates one folder whose parent exists: true when made, false when something already
// exists at the path.
Result<bool> create_directory(const std::filesystem::path& path);

// The names (no folder) of the entries of a folder, without "." and "..", in the order
// the file system gives them. A listing that breaks off part-way fails: a partial list
// would pass for the whole folder.
Result<std::vector<std::filesystem::path>> list_directory(const std::filesystem::path& path);

// What the listing itself says an entry is (d_type, the find data's attributes), so that
// a folder of thousands of entries needs no metadata call per entry. A link, or an entry on
// a file system that does not say, is `unknown`: only metadata() can tell where it leads.
enum class EntryKind { directory, other, unknown };
struct DirectoryEntry {
    std::filesystem::path name;
    EntryKind kind = EntryKind::unknown;
};
// list_directory with each entry's kind.
Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path);

struct FileInfo {
    bool is_directory = false;
    std::int64_t last_write_ns = 0;  // nanoseconds since 1970-01-01 UTC
};
// Follows links.
Result<FileInfo> metadata(const std::filesystem::path& path);
inline bool exists(const std::filesystem::path& path) {
    return metadata(path).ok();
}
// True when anything at all is at the path: a file, a folder, or a link, even one that leads
// nowhere (links are not followed). A failure to look counts as nothing there.
bool entry_exists(const std::filesystem::path& path);

Status remove_file(const std::filesystem::path& path);
// Makes the folder's entries (a rename into it) durable; a no-op where the system offers
// no such thing.
Status flush_directory(const std::filesystem::path& path);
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

// An exclusive advisory lock on a lock file (flock, LockFileEx), released when dropped. On
// POSIX the lock file is removed on release, while still locked, so lock files do not pile
// up; a taker checks that the file it locked is still the one at the path.
class FileLock {
  public:
    FileLock() = default;
    FileLock(std::intptr_t handle, std::filesystem::path path)
        : handle_(handle), path_(std::move(path)) {}
    FileLock(FileLock&& other) noexcept : handle_(other.handle_), path_(std::move(other.path_)) {
        other.handle_ = -1;
    }
    FileLock& operator=(FileLock&& other) noexcept {
        if (this != &other) {
            release();
            handle_ = other.handle_;
            path_ = std::move(other.path_);
            other.handle_ = -1;
        }
        return *this;
    }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock() { release(); }

  private:
    void release() noexcept;
    std::intptr_t handle_ = -1;
    std::filesystem::path path_;
};
// Takes the lock of the lock file at `path` (made when missing) without waiting: nothing
// when someone else holds it.
Result<std::optional<FileLock>> try_lock_file(const std::filesystem::path& path);
// This user's folder for lock files, made when missing: in the run-time folder when there is
// one, else in the temporary folder; never a folder that another user could change.
Result<std::filesystem::path> lock_folder();

// The value of an environment variable as a path; nothing when it is not set.
std::optional<std::filesystem::path> environment_path(const char* name);

#ifdef _WIN32
// Steam's folder as the registry names it (HKCU\Software\Valve\Steam, SteamPath); nothing
// when Steam never ran for this user.
std::optional<std::filesystem::path> registry_steam_folder();
#endif

// The local date and time; nothing when the time cannot be represented.
std::optional<std::tm> local_time(std::time_t when);

// The names and command lines of the running processes, one text each (not lower-cased);
// nothing when the process table cannot be read.
std::optional<std::vector<std::string>> process_texts();
#ifndef _WIN32
// The same from a /proc-like tree, so tests can use a fake process table.
std::optional<std::vector<std::string>> process_texts_in(const std::filesystem::path& proc_root);
#endif

// Starts the system's file browser on the folder without waiting for it to close; false when
// none could be started.
bool open_in_file_browser(const std::filesystem::path& folder);

// A link the system may be asked to open: a lower-case scheme, "://", then only letters,
// digits and "/._~-", so nothing in it can be read as an option or a second argument.
bool is_plain_link(std::string_view link);
// Hands such a link (steam://open/keyboard) to the program registered for its scheme, the way
// open_in_file_browser starts the file browser (xdg-open; Explorer on Windows), without
// waiting for it. False when the link is not plain or nothing could be started.
bool open_link(std::string_view link);

}  // namespace qm::platform
