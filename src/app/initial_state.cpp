#include "app/initial_state.h"

#include <utility>

#include "app/save_lists.h"
#include "core/item_catalogue.h"
#include "core/locations.h"
#include "core/save_document.h"

namespace qm {

AppState make_initial_state(const std::filesystem::path& save_folder,
                            const std::filesystem::path& backup_dir, Environment env) {
    AppState state;
    state.env = std::move(env);
    state.game_dir = find_game_folder();
    if (state.game_dir) state.item_catalogue = load_item_catalogue(*state.game_dir);
    state.folder_text = path_text(save_folder);
    state.backup_dir = backup_dir;
    refresh_save_lists(state);
    return state;
}

}  // namespace qm
