#include "app/game_guard.h"

#include "core/locations.h"
#include "core/paths.h"

namespace qm {

bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder) {
    if (!state.env.default_save_folder || !state.env.game_is_running) return false;
    if (!same_folder(path_text(folder), path_text(state.env.default_save_folder()))) return false;
    return state.env.game_is_running();
}

}  // namespace qm
