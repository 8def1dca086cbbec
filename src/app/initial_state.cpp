#include "app/initial_state.h"

#include <string>
#include <utility>

#include "app/save_lists.h"
#include "core/item_catalogue.h"
#include "core/leftovers.h"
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
    // What a run cut off part-way (killed, or the machine lost power) left behind goes first;
    // the status says so.
    if (std::string removed = leftovers_text(remove_leftovers(folder, backup_dir));
        !removed.empty()) {
        state.status = std::move(removed);
    }
    refresh_save_lists(state);
    return state;
}

}  // namespace qm
