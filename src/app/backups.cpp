// What the backup buttons do: back up now, restore requests and confirmed restores.
#include "app/backups.h"

#include "app/advice.h"
#include "app/backup_lister.h"
#include "app/game_guard.h"
#include "app/load.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "core/backups.h"
#include "core/locations.h"
#include "core/paths.h"
#include "os/folders.h"

namespace qm {

void back_up_now(AppState& state) {
    start_work(state, "Backing up\u2026", JobKind::write,
               [folder = save_folder(state.folder_text),
                backup_dir = state.backup_dir](WorkProgress& progress) -> WorkResult {
                   Result<std::filesystem::path> backup = create_backup(
                       folder, backup_dir, "manual", file_steps(progress, "Backing up", 0, 1));
                   // A failed backup may leave a folder too.
                   if (!backup) {
                       return backups_changed_then(message_when_done(
                           "Backup failed", with_missing_folder_advice(folder, backup.error())));
                   }
                   return backups_changed_then([backup = *backup](AppState& state) {
                       state.status = "Backed up to " + path_text(backup);
                   });
               });
}

void open_backup_manager(AppState& state) {
    state.show_backups = true;
    state.selected_backup.reset();
    backup_rows_changed(state.backup_rows);
    // Where long work has a thread of its own, so does the manager's disk work.
    if (state.env.wake_from_work && !state.backup_rows.lister)
        state.backup_rows.lister = std::make_shared<BackupLister>(state.env.wake_from_work);
}

void request_restore(AppState& state, const std::vector<std::filesystem::path>& rows) {
    if (!state.selected_backup || *state.selected_backup >= rows.size()) return;
    state.pending_confirm = restore_request(state, rows[*state.selected_backup]);
}

void open_backup_folder(AppState& state) {
    (void)os::create_directories(state.backup_dir);  // the browser says what is wrong
    if (state.env.open_folder && state.env.open_folder(state.backup_dir)) return;
    show_message(state, "Open folder",
                 "No file manager could be started to show " + path_text(state.backup_dir) +
                     ".\nOpen that folder yourself in a file manager.");
}

std::string backup_row_text(const std::filesystem::path& backup, std::optional<std::size_t> count) {
    return path_text(backup.filename()) +
           (count ? "   (" + std::to_string(*count) + " files)" : "   (counting\u2026)");
}

PendingRestore restore_request(const AppState& state, const std::filesystem::path& backup) {
    return PendingRestore{backup, restore_target(backup, save_folder(state.folder_text))};
}

std::string restore_question(const PendingRestore& restore) {
    return "Restore the save files from:\n" + path_text(restore.backup.filename()) + "\ninto " +
           path_text(restore.target) +
           "?\n\nThe CURRENT state is backed up first, so you can undo this.";
}

namespace {

// What a confirmed restore takes from the state when it starts; its job reads nothing else.
struct RestoreOrder {
    PendingRestore restore;
    std::filesystem::path folder;  // of the Folder field
    std::filesystem::path backup_dir;
    Environment env;                              // for the game-running check
    std::optional<std::filesystem::path> loaded;  // the loaded save's file
};

// A successful restore's result: the status, the manager closed, the lists, and the roster
// read again when the restore went into the loaded save's folder.
WorkResult restored_into(const RestoreResult& restored, std::optional<LoadedAgain> again) {
    return [restored, again = std::move(again)](AppState& state) mutable {
        state.status = "Restored into " + path_text(restored.target) +
                       ". The previous state is saved in " +
                       path_text(restored.before_restore.filename());
        state.show_backups = false;
        refresh_save_lists(state);
        if (again) put_loaded_again(state, std::move(*again));
    };
}

WorkResult restore_job(const RestoreOrder& order, WorkProgress& progress) {
    // Both the Folder field and the folder the backup goes back into, as the question named it.
    if (game_blocks_folder(order.env, order.folder) ||
        game_blocks_folder(order.env, order.restore.target)) {
        return message_when_done("Game is running", "Quit the game before restoring.");
    }
    // The backup's record decides as before; only where it has none does the folder the
    // question named stand in for the Folder field, which may have changed meanwhile.
    Result<RestoreResult> restored =
        restore_backup(order.restore.backup, order.backup_dir, order.restore.target,
                       file_steps(progress, "Backing up", 0.0f, 0.45f),
                       file_steps(progress, "Restoring", 0.45f, 0.9f));
    // The "before-restore" backup is listed, even after a failure.
    if (!restored) {
        return backups_changed_then(
            message_when_done("Restore failed", with_held_file_advice(restored.error())));
    }
    std::optional<LoadedAgain> again;
    if (order.loaded && same_folder_on_disk(restored->target, order.loaded->parent_path())) {
        progress.report(reading_step(*order.loaded), 0.9f);
        again = read_loaded_again(*order.loaded);
    }
    return backups_changed_then(restored_into(*restored, std::move(again)));
}

}  // namespace

void restore_confirmed(AppState& state, const PendingRestore& restore) {
    RestoreOrder order{restore, save_folder(state.folder_text), state.backup_dir, state.env,
                       std::nullopt};
    if (state.loaded) order.loaded = state.loaded->source_path;
    start_work(state, "Backing up\u2026", JobKind::write,
               [order = std::move(order)](WorkProgress& progress) -> WorkResult {
                   return restore_job(order, progress);
               });
}

}  // namespace qm
