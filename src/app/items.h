#pragma once
// What "Add" and "remove" in the "Add items:" block do to the queued storage additions.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>

#include "app/state.h"

namespace qm {

void perform_add_item(AppState& state);
void perform_remove_item(AppState& state, std::size_t position);
// "Game folder…": the folder picker (or the chooser, app/chooser.h), then use_game_folder.
void choose_game_folder(AppState& state);
// The item catalogue read again from the folder's Items.csv; the message window says so when
// it holds no usable item.
void use_game_folder(AppState& state, const std::filesystem::path& folder);

// The quantity field: white space trimmed, an optional '+', then decimal digits that fit
// 64 bits. Nothing for anything else (the 1–99 range is checked by perform_add_item).
std::optional<std::uint64_t> parse_quantity(std::string_view text);

}  // namespace qm
