// What the backup buttons do: back up now, restore requests and confirmed restores.
#include "app/backups.h"

#include <algorithm>

#include "app/advice.h"
#include "app/backup_lister.h"
#include "app/game_guard.h"
#include "app/load.h"
#include "app/restore_preview.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "core/backups.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/restore_compare.h"
#include "core/text.h"
#include "os/folders.h"

namespace qm {

void back_up_now(AppState& state) {
    start_work(state, "Back up now", "Backing up\u2026", JobKind::write,
               [folder = save_folder(state.folder_text),
                backup_dir = state.backup_dir](WorkProgress& progress) -> WorkResult {
                   Result<std::filesystem::path> backup = create_backup(
                       folder, backup_dir, "manual", file_steps(progress, "Backing up", 0, 1));
                   // A failed backup may leave a folder too.
                   if (!backup) {
                       return backups_changed_then(message_when_done(
                           "Backup failed",
                           with_missing_folder_advice(
                               folder, with_backup_advice(backup.error(), folder, backup_dir))));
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
    backup_summary_out_of_date(state.backup_summary);  // the files may have changed meanwhile
    start_summary_comparer(state);
}

std::optional<std::size_t> selected_row(AppState& state,
                                        const std::vector<std::filesystem::path>& rows) {
    if (!state.selected_backup) return std::nullopt;
    const auto found = std::find_if(
        rows.begin(), rows.end(),
        [&](const std::filesystem::path& row) { return row.filename() == *state.selected_backup; });
    if (found == rows.end()) {
        state.selected_backup.reset();  // gone from the folder: nothing is selected
        return std::nullopt;
    }
    return static_cast<std::size_t>(found - rows.begin());
}

void request_restore(AppState& state, const std::vector<std::filesystem::path>& rows) {
    const std::optional<std::size_t> row = selected_row(state, rows);
    if (!row) return;
    // The question comes with what the restore would change: comparing reads every save of
    // the backup and of the folder, so it is work of its own, which only reads.
    start_work(state, "Restore selected", "Comparing with the current files\u2026", JobKind::read,
               [backup = rows[*row], fallback = save_folder(state.folder_text),
                names = item_names(state.item_catalogue)](WorkProgress& progress) -> WorkResult {
                   Result<std::filesystem::path> target = restore_target(backup, fallback);
                   if (!target) return message_when_done("Cannot restore", target.error());
                   PendingRestore asked{backup, std::move(*target)};
                   Result<RestoreComparison> compared = compare_restore(
                       asked.backup, asked.target, names, file_steps(progress, "Comparing", 0, 1));
                   if (compared) {
                       asked.change_lines = restore_change_lines(*compared);
                       asked.comparison = std::move(*compared);
                   } else {
                       asked.comparison_failure = compared.error();
                   }
                   return [asked = std::move(asked)](AppState& state) {
                       state.pending_confirm = std::move(asked);
                   };
               });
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

Result<PendingRestore> restore_request(const AppState& state, const std::filesystem::path& backup) {
    Result<std::filesystem::path> target = restore_target(backup, save_folder(state.folder_text));
    if (!target) return fail(target.error());
    return PendingRestore{backup, std::move(*target)};
}

namespace {

std::string shown_path(const std::filesystem::path& path) {
    return shortened_text(path_text(path), shown_path_limit);
}

}  // namespace

std::string restore_question(const PendingRestore& restore) {
    return "Restore the save files from:\n" + shown_path(restore.backup.filename()) + "\ninto " +
           shown_path(restore.target) +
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

// A restore's result: the status, the lists, and the roster read again when the restore went
// into the loaded save's folder. A complete restore closes the manager; one that could not
// bring back every save says which, and the manager stays open for undoing it.
WorkResult restored_into(const RestoreResult& restored, std::optional<LoadedAgain> again,
                         std::string changed_note) {
    return [restored, again = std::move(again),
            changed_note = std::move(changed_note)](AppState& state) mutable {
        const std::string previous = path_text(restored.before_restore.filename());
        const std::string shortfall = restore_shortfall(restored);
        if (shortfall.empty()) {
            state.status = "Restored into " + shown_path(restored.target) +
                           ". The previous state is saved in " + previous;
            state.show_backups = false;
        } else {
            state.status =
                "Restored " + std::to_string(restored.files - restored.not_restored.size()) +
                " of " + std::to_string(restored.files) + " files into " +
                shown_path(restored.target) + ". The previous state is saved in " + previous;
            // The advice fits the last file's reason: its copy went into the target folder.
            show_message(state, "Restore incomplete",
                         with_write_advice(shortfall, restored.target) +
                             "\n\nThe previous state is saved in " + previous + ".");
        }
        if (!changed_note.empty()) state.status += ". " + changed_note;
        refresh_save_lists(state);
        if (again) put_loaded_again(state, std::move(*again));
    };
}

// A failed restore's message with its advice: once copying has begun, the failure is a copy's
// into the target folder; before, it is the "before-restore" backup's, a backup like any
// other.
std::string restore_advice(const RestoreOrder& order, bool copying, std::string message) {
    if (copying) return with_write_advice(std::move(message), order.restore.target);
    return with_backup_advice(std::move(message), order.restore.target, order.backup_dir);
}

WorkResult restore_job(const RestoreOrder& order, WorkProgress& progress) {
    // Both the Folder field and the folder the backup goes back into, as the question named it.
    if (game_blocks_folder(order.env, order.folder) ||
        game_blocks_folder(order.env, order.restore.target)) {
        return message_when_done("Game is running", "Quit the game before restoring.");
    }
    // Into the folder the question named, fixed when it was asked: the backup's record is
    // not read again, so rewriting it meanwhile sends nothing elsewhere.
    bool copying = false;
    Result<RestoreResult> restored = restore_backup_into(
        order.restore.backup, order.restore.target, order.backup_dir,
        file_steps(progress, "Backing up", 0.0f, 0.45f),
        [&copying, steps = file_steps(progress, "Restoring", 0.45f, 0.9f)](const FileStep& step) {
            copying = true;
            steps(step);
        });
    // A "before-restore" backup is listed.
    if (!restored) {
        return backups_changed_then(
            message_when_done("Restore failed", restore_advice(order, copying, restored.error())));
    }
    std::optional<LoadedAgain> again;
    if (order.loaded && same_folder_on_disk(restored->target, order.loaded->parent_path())) {
        progress.report(reading_step(*order.loaded), 0.9f);
        again =
            read_loaded_again(*order.loaded, reading_progress(progress, *order.loaded, 0.9f, 1.0f));
    }
    // What the question showed is checked against what the restore replaced: the
    // "before-restore" backup holds the files as they were the moment before.
    std::string changed_note;
    if (order.restore.comparison) {
        changed_note =
            changed_since_note(changed_since(*order.restore.comparison, restored->before_restore));
    }
    return backups_changed_then(
        restored_into(*restored, std::move(again), std::move(changed_note)));
}

}  // namespace

void restore_confirmed(AppState& state, const PendingRestore& restore) {
    RestoreOrder order{restore, save_folder(state.folder_text), state.backup_dir, state.env,
                       std::nullopt};
    if (state.loaded) order.loaded = state.loaded->source_path;
    start_work(state, "the restore", "Backing up\u2026", JobKind::write,
               [order = std::move(order)](WorkProgress& progress) -> WorkResult {
                   return restore_job(order, progress);
               });
}

}  // namespace qm
