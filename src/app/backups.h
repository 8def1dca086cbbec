#pragma once
// "Back up now", "Manage backups…", the manager's buttons and confirmed restores. The
// window is drawn by ui/backups_window.cpp.
#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "app/state.h"
#include "core/result.h"

namespace qm {

void back_up_now(AppState& state);
void open_backup_manager(AppState& state);  // show_backups = true, no selection
// The question for restoring `backup`: it names the folder the backup recorded, or the
// folder of the Folder field when the backup recorded none. A backup whose record is not a
// full path is refused with a message naming it.
Result<PendingRestore> restore_request(const AppState& state, const std::filesystem::path& backup);
// Carries out a confirmed restore into the folder the question named (game-running check,
// restore, status, refresh; the roster is read again when it shows a save of that folder).
void restore_confirmed(AppState& state, const PendingRestore& restore);

// The row of the selected backup in `rows`; nothing when none is selected or when it is no
// longer among them, which clears the selection.
std::optional<std::size_t> selected_row(AppState& state,
                                        const std::vector<std::filesystem::path>& rows);
// "Restore selected" (action::RestoreSelected, over the rows the manager shows): a restore
// request for the selected row when it exists in `rows` (replacing any pending
// confirmation), or the message that refuses it; nothing otherwise.
void request_restore(AppState& state, const std::vector<std::filesystem::path>& rows);
// "Open folder" (action::OpenBackupFolder): creates the backup folder (a failure is ignored), then
// shows it; the message window says so when no file manager could be started.
void open_backup_folder(AppState& state);
// "{name}   ({count} files)"; "{name}   (counting…)" while the count is not known yet.
std::string backup_row_text(const std::filesystem::path& backup, std::optional<std::size_t> count);
// "Restore the save files from:\n{name}\ninto {target}?\n\nThe CURRENT state is backed up
// first, …", with a name or folder too long to show shortened.
std::string restore_question(const PendingRestore& restore);
// The most of one path that a question or the status line shows: a path read from disk can
// be of any length.
inline constexpr std::size_t shown_path_limit = 1000;

}  // namespace qm
