#pragma once
// The game-running guard shared by writes and restores.
#include <filesystem>

#include "app/state.h"

namespace qm {

// True when the folder is the game's own save folder (as the file system sees it, whatever
// the spelling) and the game runs. In any other folder the task list is not consulted.
bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder);

}  // namespace qm
