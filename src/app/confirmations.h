#pragma once
// The pending confirmation ("Confirm" for a write, "Restore backup" for a restore): what an
// answer does. The windows that ask are drawn by ui/confirm_window.cpp.
#include "app/state.h"

namespace qm {

enum class Answer { none, yes, no };
// What an answer does to a confirmation already taken out of the state: none puts it back
// (unless another confirmation was made meanwhile), yes carries it out, no drops it.
void settle_confirmation(AppState& state, PendingConfirm pending, Answer answer);

}  // namespace qm
