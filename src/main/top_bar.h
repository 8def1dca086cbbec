#pragma once
// The top bar: folder field, pickers, save list, Load and the backup buttons.
#include "main/app_state.h"

namespace qm {

void show_top_bar(AppState& state, FrameAction& action);

}  // namespace qm
