#pragma once
// What restoring a backup would change, before anything is copied: every save the backup
// holds compared with the file of that name in the folder it would go into. Only reads: the
// question before a restore and the backup manager show it, and nothing here writes.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/result.h"
#include "core/save_compare.h"

namespace qm {

// A file's bytes as they were compared: enough to tell later whether they changed.
struct FileSeen {
    bool present = false;  // false: nothing was there
    std::uint64_t size = 0;
    std::uint64_t hash = 0;
    bool operator==(const FileSeen&) const = default;
};

enum class FileChange {
    unchanged,     // the same bytes on both sides
    changed,       // both read as saves: `difference` says how
    added,         // the folder holds no file of that name now
    unreadable,    // the bytes differ and one side cannot be read as a save: `reason`
    not_restored,  // the backup's entry is no file a restore copies (plan_restore): `reason`
};

struct FileComparison {
    std::filesystem::path name;
    FileChange change = FileChange::unchanged;
    SaveDifference difference;         // changed
    std::string reason;                // unreadable, not_restored
    std::uint64_t size_now = 0;        // unreadable
    std::uint64_t size_in_backup = 0;  // unreadable
    // The current file as compared; none when it could not be read (nothing is said of it
    // later).
    std::optional<FileSeen> now;
};

struct RestoreComparison {
    std::filesystem::path backup;
    std::filesystem::path target;
    std::vector<FileComparison> files;  // the backup's saves, by name
};

// Compares every save of the backup (as plan_restore lists them) with the file of that name
// in `target`. Fails with the bare {reason} when the backup cannot be listed, and with
// "Cannot read {target}: {reason}" when the target cannot. `comparing` follows the files.
Result<RestoreComparison> compare_restore(const std::filesystem::path& backup,
                                          const std::filesystem::path& target,
                                          const ItemNames& names,
                                          const FileProgress& comparing = {});

// The saves of the comparison whose bytes in `folder` are not the ones compared (a file
// that came or went counts too). With the "before-restore" backup as `folder`, these are the
// files that changed between the question and the restore.
std::vector<std::filesystem::path> changed_since(const RestoreComparison& comparison,
                                                 const std::filesystem::path& folder);

}  // namespace qm
