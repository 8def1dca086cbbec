#pragma once
// The message window: popup's title, its body and "OK", centred above everything else.
#include "main/app_state.h"

namespace qm {

void show_message_window(AppState& state);

}  // namespace qm
