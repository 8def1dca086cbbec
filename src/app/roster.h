#pragma once
// The selection the roster table keeps in selected_indices.
#include <cstddef>

#include "app/state.h"

namespace qm {

void select_all_rows(AppState& state);
void clear_selection(AppState& state);
void toggle_row(AppState& state, std::size_t index);

}  // namespace qm
