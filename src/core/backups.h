#pragma once
// Backups: timestamped folders of .ini copies inside the per-user backup folder,
// each with a source.txt naming the folder the copies came from.
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/result.h"

namespace qm {

// "{yyyy}{mm}{dd}_{HH}{MM}{SS}" of the local time.
std::string backup_timestamp(std::time_t when);

// Told before each file a backup or a restore copies: its number, counted from 1, and the
// number of files it is going to copy. For showing progress; it cannot stop the work.
using FileProgress = std::function<void(std::size_t file, std::size_t files)>;

// Returns the new backup's path. Labels: "before-write", "before-restore", "manual".
Result<std::filesystem::path> create_backup(const std::filesystem::path& source_folder,
                                            const std::filesystem::path& backup_folder,
                                            const std::string& label,
                                            const FileProgress& progress = {});
std::vector<std::filesystem::path> list_backups(const std::filesystem::path& backup_folder);
std::size_t count_backup_saves(const std::filesystem::path& backup);

struct RestoreResult {
    std::filesystem::path target;          // folder restored into
    std::filesystem::path before_restore;  // the backup of what was there before
};
// The folder a restore of the backup writes into: the folder its source.txt names, or the
// fallback folder when that cannot be read.
std::filesystem::path restore_target(const std::filesystem::path& backup,
                                     const std::filesystem::path& fallback_folder);
// `backing_up` follows the "before-restore" backup, `restoring` the copies back.
Result<RestoreResult> restore_backup(const std::filesystem::path& backup,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& fallback_folder,
                                     const FileProgress& backing_up = {},
                                     const FileProgress& restoring = {});

}  // namespace qm
