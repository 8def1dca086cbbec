#include "app/game_guard.h"

#include "core/game_running.h"
#include "core/locations.h"
#include "core/save_document.h"

namespace qm {

bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder) {
    const std::filesystem::path game_folder =
        state.env.default_save_folder ? state.env.default_save_folder() : default_save_folder();
    if (!same_folder(path_text(folder), path_text(game_folder))) return false;
    return state.env.game_is_running ? state.env.game_is_running() : game_is_running();
}

}  // namespace qm
