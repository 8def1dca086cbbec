#pragma once
// The "Add items:" block of the edit panel, and the actions its buttons record.
#include <cstddef>

#include "main/app_state.h"

namespace qm {

void show_items_panel(AppState& state, FrameAction& action);  // draws; records AddItem/RemoveItem
void perform_add_item(AppState& state);
void perform_remove_item(AppState& state, std::size_t position);

}  // namespace qm
