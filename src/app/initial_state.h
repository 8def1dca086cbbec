#pragma once
// The application state as the window first shows it.
#include <filesystem>

#include "app/state.h"

namespace qm {

// Asks the environment for the game folder, reads its item catalogue, sets folder_text,
// removes what an interrupted run left in the save and backup folders (core/leftovers.h; the
// status says so) and fills the save lists.
AppState make_initial_state(const std::filesystem::path& folder,
                            const std::filesystem::path& backup_dir, Environment env);

}  // namespace qm
