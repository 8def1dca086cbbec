// What the backup buttons do: back up now, restore requests and confirmed restores.
#include "app/backups.h"

#include "app/advice.h"
#include "app/game_guard.h"
#include "app/load.h"
#include "app/save_lists.h"
#include "core/backups.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/platform.h"

namespace qm {

void back_up_now(AppState& state) {
    Result<std::filesystem::path> backup =
        create_backup(save_folder(state.folder_text), state.backup_dir, "manual");
    backup_rows_changed(state.backup_rows);  // a failed backup may leave a folder too
    if (!backup) {
        show_message(state, "Backup failed", with_missing_folder_advice(state, backup.error()));
        return;
    }
    state.status = "Backed up to " + path_text(*backup);
}

void open_backup_manager(AppState& state) {
    state.show_backups = true;
    state.selected_backup.reset();
    backup_rows_changed(state.backup_rows);
}

void request_restore(AppState& state, const std::vector<std::filesystem::path>& rows) {
    if (!state.selected_backup || *state.selected_backup >= rows.size()) return;
    state.pending_confirm = restore_request(state, rows[*state.selected_backup]);
}

void open_backup_folder(AppState& state) {
    (void)platform::create_directories(state.backup_dir);  // the browser says what is wrong
    if (state.env.open_folder && state.env.open_folder(state.backup_dir)) return;
    show_message(state, "Open folder",
                 "No file manager could be started to show " + path_text(state.backup_dir) +
                     ".\nOpen that folder yourself in a file manager.");
}

std::string backup_row_text(const std::filesystem::path& backup, std::size_t count) {
    return path_text(backup.filename()) + "   (" + std::to_string(count) + " files)";
}

PendingRestore restore_request(const AppState& state, const std::filesystem::path& backup) {
    return PendingRestore{backup, restore_target(backup, save_folder(state.folder_text))};
}

std::string restore_question(const PendingRestore& restore) {
    return "Restore the save files from:\n" + path_text(restore.backup.filename()) + "\ninto " +
           path_text(restore.target) +
           "?\n\nThe CURRENT state is backed up first, so you can undo this.";
}

void restore_confirmed(AppState& state, const PendingRestore& restore) {
    const std::filesystem::path folder = save_folder(state.folder_text);
    // Both the Folder field and the folder the backup goes back into, as the question named it.
    if (game_blocks_folder(state, folder) || game_blocks_folder(state, restore.target)) {
        show_message(state, "Game is running", "Quit the game before restoring.");
        return;
    }
    // The backup's record decides as before; only where it has none does the folder the
    // question named stand in for the Folder field, which may have changed meanwhile.
    Result<RestoreResult> restored =
        restore_backup(restore.backup, state.backup_dir, restore.target);
    backup_rows_changed(state.backup_rows);  // the before-restore backup, even on failure
    if (!restored) {
        show_message(state, "Restore failed", with_held_file_advice(restored.error()));
        return;
    }
    state.status = "Restored into " + path_text(restored->target) +
                   ". The previous state is saved in " +
                   path_text(restored->before_restore.filename());
    state.show_backups = false;
    refresh_save_lists(state);
    if (state.loaded &&
        same_folder_on_disk(restored->target, state.loaded->source_path.parent_path())) {
        reread_loaded(state);
    }
}

}  // namespace qm
