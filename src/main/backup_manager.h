#pragma once
// "Back up now", "Manage backups…", the "Manage backups" window and restores.
#include <filesystem>

#include "main/app_state.h"

namespace qm {

void back_up_now(AppState& state);
void open_backup_manager(AppState& state);  // show_backups = true, no selection
void show_backup_manager(AppState& state);  // the window, while show_backups is true
// Carries out a confirmed restore (game-running check, restore, status, refresh).
void restore_confirmed(AppState& state, const std::filesystem::path& backup);

}  // namespace qm
