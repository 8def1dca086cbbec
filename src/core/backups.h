#pragma once
// Backups: timestamped folders of .ini copies inside the per-user backup folder,
// each with a source.txt naming the folder the copies came from.
#include <cstddef>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "core/result.h"

namespace qm {

// "{yyyy}{mm}{dd}_{HH}{MM}{SS}" of the local time.
std::string backup_timestamp(std::time_t when);

// Returns the new backup's path. Labels: "before-write", "before-restore", "manual".
Result<std::filesystem::path> create_backup(const std::filesystem::path& source_folder,
                                            const std::filesystem::path& backup_folder,
                                            const std::string& label);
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
Result<RestoreResult> restore_backup(const std::filesystem::path& backup,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& fallback_folder);

}  // namespace qm
