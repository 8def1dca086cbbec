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
#include <vector>

#include "core/result.h"

namespace qm::platform {

// "{system message, trailing white space removed} (os error {code})".
std::string error_reason(int code);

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

// Reads a whole file; the failure message is the bare {reason}.
Result<std::string> read_file(const std::filesystem::path& path);

// Puts a new file with exactly these bytes at the path, replacing a file that is there
// (on POSIX a stale entry is unlinked first, so nothing is written through a link). With
// `flush_to_disk` the bytes reach stable storage before the file is closed. Failure: the bare
// {reason}; what was written so far may remain.
Status write_file(const std::filesystem::path& path, std::string_view bytes, bool flush_to_disk);

enum class CopyMode { new_file, replace };
// Copies the bytes of `from` (which must not be a folder) to `to`. new_file fails when
// something exists at `to`.
Status copy_file(const std::filesystem::path& from, const std::filesystem::path& to, CopyMode mode,
                 bool flush_to_disk);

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
// the file system gives them. Entries that cannot be read are skipped.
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

// The value of an environment variable as a path; nothing when it is not set.
std::optional<std::filesystem::path> environment_path(const char* name);

// The local date and time; nothing when the time cannot be represented.
std::optional<std::tm> local_time(std::time_t when);

// The names and command lines of the running processes, one text each (not lower-cased);
// nothing when the process table cannot be read.
std::optional<std::vector<std::string>> process_texts();
#ifndef _WIN32
// The same from a /proc-like tree, so tests can use a fake process table.
std::optional<std::vector<std::string>> process_texts_in(const std::filesystem::path& proc_root);
#endif

// Starts the system's file browser on the folder without waiting for it; failures are
// ignored.
void open_in_file_browser(const std::filesystem::path& folder);

}  // namespace qm::platform
