#include "app/game_guard.h"

#include "core/game_running.h"
#include "core/locations.h"

namespace qm {

bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder) {
    const std::filesystem::path game_folder =
        state.env.default_save_folder ? state.env.default_save_folder() : default_save_folder();
    // By identity: the game's folder reached through a link, in other letter case or by a
    // short name is still the game's folder.
    if (!same_folder_on_disk(folder, game_folder)) return false;
    return state.env.game_is_running ? state.env.game_is_running() : game_is_running();
}

}  // namespace qm
