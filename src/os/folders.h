#pragma once
// Making, listing and flushing folders (folders_posix.cpp, folders_windows.cpp; the plain
// listing in folders.cpp). Failures carry {reason} as made by error_reason() (os/errors.h).
#include <filesystem>
#include <vector>

#include "core/result.h"

namespace qm::os {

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
// a file system that does not say, is `unknown`: only metadata() (os/identity.h) can tell
// where it leads.
enum class EntryKind { directory, other, unknown };
struct DirectoryEntry {
    std::filesystem::path name;
    EntryKind kind = EntryKind::unknown;
};
// list_directory with each entry's kind.
Result<std::vector<DirectoryEntry>> list_directory_entries(const std::filesystem::path& path);

// Makes the folder's entries (a rename into it) durable; a no-op where the system offers
// no such thing.
Status flush_directory(const std::filesystem::path& path);

}  // namespace qm::os
