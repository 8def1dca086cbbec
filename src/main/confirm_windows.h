#pragma once
// The pending confirmation ("Confirm" for a write, "Restore backup" for a restore):
// taken out of the state each frame, shown, and put back until the user answers.
#include "main/app_state.h"

namespace qm {

void show_pending_confirmation(AppState& state);

}  // namespace qm
