#pragma once
// Restoring a backup: where it goes, what it would copy, and the restore itself, which backs
// up the folder first and then brings back every save the backup holds or says which it could
// not.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/result.h"

namespace qm {

// The most of a backup's source.txt that is read: a path, with room to spare. A larger one
// counts as unreadable.
inline constexpr std::size_t source_record_limit = 32 * 1024;

// The folder a restore of the backup writes into: the folder its source.txt names, or
// `fallback_folder` when it names none that can be read (missing, unreadable, larger than
// source_record_limit, not UTF-8). A recorded folder that is not a full path is refused, with
// a message naming it: it would mean another folder wherever the program was started.
Result<std::filesystem::path> restore_target(const std::filesystem::path& backup,
                                             const std::filesystem::path& fallback_folder);

// One entry of a backup that counts as a save, as a restore sees it before it copies anything.
struct RestoreFile {
    std::filesystem::path name;
    std::string problem;  // why it cannot be restored; empty: a regular file, to be copied
};
// What restoring `backup` into `target` would copy, in listing order. Only regular files are
// copied: a link is never followed out of a backup, and a folder or a FIFO named like a save
// is told, not skipped. Nothing is written; the bare {reason} when the backup cannot be listed.
struct RestorePlan {
    std::filesystem::path backup;
    std::filesystem::path target;
    std::vector<RestoreFile> files;
};
Result<RestorePlan> plan_restore(const std::filesystem::path& backup,
                                 const std::filesystem::path& target);

struct NotRestored {
    std::filesystem::path name;
    std::string reason;
};
struct RestoreResult {
    std::filesystem::path target;           // folder restored into
    std::filesystem::path before_restore;   // the backup of what was there before
    std::size_t files = 0;                  // the backup's saves
    std::vector<NotRestored> not_restored;  // in listing order; empty: every one came back
};
// "Restored {n} of {files} files. {name}: {reason}; {name}: {reason}…" for a restore that did
// not bring back every save; empty for one that did.
std::string restore_shortfall(const RestoreResult& result);

// Restores `backup` into `target`, the folder fixed when the player was asked: a
// "before-restore" backup of the target (its message unchanged when it fails; nothing is
// copied then), then every save of the plan, each complete on disk before it replaces the file
// of its name. A save that cannot be restored does not stop the others; the result lists it.
// `backing_up` follows the "before-restore" backup, `restoring` the copies back.
Result<RestoreResult> restore_backup_into(const std::filesystem::path& backup,
                                          const std::filesystem::path& target,
                                          const std::filesystem::path& backup_folder,
                                          const FileProgress& backing_up = {},
                                          const FileProgress& restoring = {});
// restore_backup_into the folder restore_target names.
Result<RestoreResult> restore_backup(const std::filesystem::path& backup,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& fallback_folder,
                                     const FileProgress& backing_up = {},
                                     const FileProgress& restoring = {});

}  // namespace qm
