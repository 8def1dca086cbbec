#pragma once
// WRITE's work on disk: the "before-write" backup of the target's folder, then the safe write,
// both through the one folder held from the start, so the folder backed up is the folder
// written; refused at once when the backup and the new file would not both fit.
#include <cstdint>
#include <filesystem>

#include "core/backups.h"
#include "core/result.h"
#include "core/safe_write.h"
#include "core/save_document.h"

namespace qm {

struct WriteDone {
    std::filesystem::path backup;   // the "before-write" backup
    std::uint64_t other_names = 0;  // of the file replaced, which keep its old content
};

// Messages: those of create_backup and safe_write_in; "Cannot read {folder}: {reason}" when
// the folder cannot be opened; "Not enough free space on {folder}: {need} needed, {free}
// free." before anything is made.
Result<WriteDone> write_with_backup(const SaveDocument& doc, const std::filesystem::path& target,
                                    const std::filesystem::path& backup_folder,
                                    bool allow_overwrite, const SafeWriteOptions& options = {},
                                    const FileProgress& backing_up = {});

}  // namespace qm
