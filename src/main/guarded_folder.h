#pragma once
// The save folder as the write and restore actions see it, and the game-running guard.
#include <filesystem>
#include <string_view>

#include "main/app_state.h"

namespace qm {

// UTF-8 text (as typed or shown) to a path.
std::filesystem::path path_from_utf8(std::string_view text);
// The Folder field with surrounding white space removed.
std::filesystem::path current_folder(const AppState& state);
// The folder joined with the chosen save name.
std::filesystem::path current_source(const AppState& state);
// True when the folder is the game's own save folder and the game runs. In any other
// folder the task list is not consulted.
bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder);

}  // namespace qm
