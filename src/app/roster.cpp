/*
 * Edits the roster selection in AppState's selected_indices: every row, none, or one row flipped.
 */
#include "app/roster.h"

namespace qm {

void select_all_rows(AppState& state) {
    state.selected_indices.clear();
    for (std::size_t i = 0; i < state.roster_rows.size(); ++i) state.selected_indices.insert(i);
}

void clear_selection(AppState& state) {
    state.selected_indices.clear();
}

void toggle_row(AppState& state, std::size_t index) {
    // Erase returning 0 means unselected, so insert.
    if (state.selected_indices.erase(index) == 0) state.selected_indices.insert(index);
}

}  // namespace qm
