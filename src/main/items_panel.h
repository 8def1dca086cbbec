#pragma once
// The "Add items:" block of the edit panel, and the actions its buttons record.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "main/app_state.h"

namespace qm {

void show_items_panel(AppState& state, FrameAction& action);  // draws; records AddItem/RemoveItem
void perform_add_item(AppState& state);
void perform_remove_item(AppState& state, std::size_t position);

// The quantity field: white space trimmed, an optional '+', then decimal digits that fit
// 64 bits. Nothing for anything else (the 1–99 range is checked by perform_add_item).
std::optional<std::uint64_t> parse_quantity(std::string_view text);

}  // namespace qm
