// Empty stand-ins for the write flow, the items panel and the backup manager, so the window
// builds before they exist. Deleted when they arrive.
#include "main/backup_manager.h"
#include "main/confirm_windows.h"
#include "main/items_panel.h"
#include "main/write_panel.h"

namespace qm {

void show_items_panel(AppState&, FrameAction&) {}
void perform_add_item(AppState&) {}
void perform_remove_item(AppState&, std::size_t) {}

void show_write_mode_row(AppState&) {}
void write_action(AppState&) {}
void write_changes(AppState&, const ChangeSet&, const std::filesystem::path&, bool) {}

void back_up_now(AppState&) {}
void open_backup_manager(AppState&) {}
void show_backup_manager(AppState&) {}
void restore_confirmed(AppState&, const std::filesystem::path&) {}

void show_pending_confirmation(AppState&) {}

}  // namespace qm
