#pragma once
// "Back up now", "Manage backups…", the manager's buttons and confirmed restores. The
// window is drawn by ui/backups_window.cpp.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "app/state.h"

namespace qm {

void back_up_now(AppState& state);
void open_backup_manager(AppState& state);  // show_backups = true, no selection
// Carries out a confirmed restore (game-running check, restore, status, refresh).
void restore_confirmed(AppState& state, const std::filesystem::path& backup);

// "Restore selected": a restore request for the selected row when it exists in `rows`
// rows (replacing any pending confirmation); nothing otherwise.
void request_restore(AppState& state, const std::vector<std::filesystem::path>& rows);
// "Open folder": creates the backup folder (a failure is ignored), then shows it.
void open_backup_folder(AppState& state);
// "{name}   ({count} files)"
std::string backup_row_text(const std::filesystem::path& backup, std::size_t count);
// "Restore the save files from:\n{name}\n\nThe CURRENT state is backed up first, …"
std::string restore_question(const PendingRestore& restore);

}  // namespace qm
