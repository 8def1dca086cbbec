#pragma once
// One frame: the five panels, the recorded action, then the floating windows.
// Runs between ImGui::NewFrame() and ImGui::Render().
#include "app/state.h"

namespace qm {

// Starts an ImGui frame (ImGui::NewFrame) with the controller's presses sorted out first
// (ui/controller.h).
void new_frame();
void run_frame(AppState& state);

}  // namespace qm
