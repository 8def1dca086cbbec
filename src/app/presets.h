#pragma once
// The preset row: two ready-made fillings of the change form and "Clear form".
#include "app/state.h"

namespace qm {

void perform_less_grind_preset(AppState& state);
void perform_tank_preset(AppState& state);
void perform_clear_form(AppState& state);

}  // namespace qm
