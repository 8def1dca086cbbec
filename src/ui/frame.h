#pragma once
// One frame: the five panels, the recorded action, then the floating windows.
// Runs between ImGui::NewFrame() and ImGui::Render().
#include "app/state.h"

namespace qm {

void run_frame(AppState& state);

}  // namespace qm
