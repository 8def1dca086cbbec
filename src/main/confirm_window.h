#pragma once
// The pending confirmation ("Confirm" for a write, "Restore backup" for a restore):
// taken out of the state each frame, shown, and put back until the user answers.
#include "main/app_state.h"

namespace qm {

void show_pending_confirmation(AppState& state);

enum class Answer { none, yes, no };
// What an answer does to a confirmation already taken out of the state: none puts it back
// (unless another confirmation was made meanwhile), yes carries it out, no drops it.
void settle_confirmation(AppState& state, PendingConfirm pending, Answer answer);

// "Restore the save files from:\n{name}\n\nThe CURRENT state is backed up first, …"
std::string restore_question(const PendingRestore& restore);

}  // namespace qm
