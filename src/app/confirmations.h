#pragma once
// The pending confirmation ("Confirm" for a write, "Restore backup" for a restore): what an
// answer does. The windows that ask are drawn by ui/confirm_window.cpp; their answers come
// as frame actions (app/actions.h), so "yes" waits while work runs and the question stays.
#include "app/state.h"

namespace qm {

// A window's answer as the keyboard or its buttons give it.
enum class Answer { none, yes, no };

// "Continue" or "Restore": the confirmation leaves the state and is carried out (a write or
// a restore job). Nothing when none is pending.
void confirm_pending(AppState& state);
// "Cancel": the confirmation is dropped.
void cancel_pending(AppState& state);

}  // namespace qm
