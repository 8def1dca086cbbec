#include "app/initial_state.h"

#include <utility>

#include "app/save_lists.h"
#include "core/item_catalogue.h"
#include "core/paths.h"

namespace qm {

AppState make_initial_state(const std::filesystem::path& folder,
                            const std::filesystem::path& backup_dir, Environment env) {
    AppState state;
    state.env = std::move(env);
    if (state.env.find_game_folder) state.game_dir = state.env.find_game_folder();
    if (state.game_dir) state.item_catalogue = load_item_catalogue(*state.game_dir);
    state.folder_text = path_text(folder);
    state.backup_dir = backup_dir;
    refresh_save_lists(state);
    return state;
}

}  // namespace qm
