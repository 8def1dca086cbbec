#pragma once
// The preset row: two ready-made fillings of the change form and "Clear form".
#include "main/app_state.h"

namespace qm {

void perform_less_grind_preset(AppState& state);
void perform_tank_preset(AppState& state);
void perform_clear_form(AppState& state);

// Draws "Less grind preset", "Tank preset" and "Clear form"; records the clicked one.
void show_presets_row(FrameAction& action);

}  // namespace qm
