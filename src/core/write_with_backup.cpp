/*
 * Holds the target's folder once and runs every step through it: a free-space check, the
 * "before-write" backup, then the write; the first failing step returns its message and the later
 * ones are skipped.
 */
#include "core/write_with_backup.h"

#include "core/free_space.h"
#include "core/paths.h"

namespace qm {

Result<WriteDone> write_with_backup(const SaveDocument& doc, const std::filesystem::path& target,
                                    const std::filesystem::path& backup_folder,
                                    bool allow_overwrite, const SafeWriteOptions& options,
                                    const FileProgress& backing_up) {
    const std::filesystem::path folder_path = target.parent_path();
    Result<os::HeldFolder> folder = os::hold_folder(folder_path);
    if (!folder) return fail("Cannot read " + path_text(folder_path) + ": " + folder.error());
    Result<os::HeldFolder> backups = hold_backup_folder(backup_folder);
    if (!backups) return fail(backups.error());
    // Both checks come before anything is made: the target folder needs room for the rendered
    // document, and the backup folder for that folder's saves.
    if (Status room =
            check_free_space({{&*folder, rendered_size(doc)}, {&*backups, saves_size(*folder)}});
        !room) {
        return fail(room.error());
    }
    Result<std::filesystem::path> backup =
        create_backup_in(*folder, *backups, "before-write", backing_up);
    if (!backup) return fail(backup.error());
    // Only the file name is passed, so the write lands in the held folder, the one just backed up.
    Result<WrittenFile> written =
        safe_write_in(doc, *folder, target.filename(), allow_overwrite, options);
    if (!written) return fail(written.error());
    return WriteDone{*backup, written->other_names};
}

}  // namespace qm
