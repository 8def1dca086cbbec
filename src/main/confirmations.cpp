// What an answer to the pending confirmation does; the windows themselves are drawn in
// confirm_window.cpp.
#include <string>

#include "core/save_document.h"
#include "main/backup_manager.h"
#include "main/confirm_window.h"
#include "main/write_panel.h"

namespace qm {

// Only the backup's last path component is named: a backup at "backups/one" shows as "one".
std::string restore_question(const PendingRestore& restore) {
    return "Restore the save files from:\n" + path_text(restore.backup.filename()) +
           "\n\nThe CURRENT state is backed up first, so you can undo this.";
}

// For none, the old confirmation goes back only into an empty slot, so one made meanwhile wins;
// for no, the moved-in value is simply dropped.
void settle_confirmation(AppState& state, PendingConfirm pending, Answer answer) {
    switch (answer) {
        case Answer::none:
            if (!state.pending_confirm) state.pending_confirm = std::move(pending);
            return;
        case Answer::no:
            return;
        case Answer::yes:
            if (const auto* write = std::get_if<PendingWrite>(&pending)) {
                confirmed_write(state, *write);
            } else {
                restore_confirmed(state, std::get<PendingRestore>(pending).backup);
            }
            return;
    }
}

}  // namespace qm
