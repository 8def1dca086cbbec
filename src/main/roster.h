#pragma once
// The roster table and the selection it keeps in selected_indices.
#include <cstddef>

#include "main/app_state.h"

namespace qm {

void select_all_rows(AppState& state);
void clear_selection(AppState& state);
void toggle_row(AppState& state, std::size_t index);

// "Select all", "Clear selection", "Selected: {n}" and the 14-column grid.
void show_roster_table(AppState& state);

}  // namespace qm
