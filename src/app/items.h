#pragma once
// What "Add" and "remove" in the "Add items:" block do to the queued storage additions.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/state.h"

namespace qm {

void perform_add_item(AppState& state);
void perform_remove_item(AppState& state, std::size_t position);
// "Game folder…": the folder picker, then the item catalogue read again from the chosen
// folder's Items.csv; the message window says so when it holds no usable item.
void choose_game_folder(AppState& state);

// The quantity field: white space trimmed, an optional '+', then decimal digits that fit
// 64 bits. Nothing for anything else (the 1–99 range is checked by perform_add_item).
std::optional<std::uint64_t> parse_quantity(std::string_view text);

}  // namespace qm
