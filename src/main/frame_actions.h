#pragma once
// Carries out the one action the panels recorded in a frame.
#include "main/app_state.h"

namespace qm {

void perform_frame_action(AppState& state, const FrameAction& action);

}  // namespace qm
