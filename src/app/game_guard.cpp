#include "app/game_guard.h"

#include "core/locations.h"
#include "core/paths.h"

namespace qm {

bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder) {
    if (!state.env.default_save_folder || !state.env.game_is_running) return false;
    // By identity: the game's folder reached through a link, in other letter case or by a
    // short name is still the game's folder.
    if (!same_folder_on_disk(folder, state.env.default_save_folder())) return false;
    return state.env.game_is_running();
}

}  // namespace qm
