#include "app/initial_state.h"

#include <string>
#include <utility>

#include "app/save_lists.h"
#include "core/item_catalogue.h"
#include "core/leftovers.h"
#include "core/locations.h"
#include "core/paths.h"

namespace qm {
namespace {

// The status line at start when the folder lists no saves: where the game's save folder was
// looked for when none was found (the default is then the current folder, "."), else which
// folder is empty; and how to choose another.
std::string no_saves_status(const AppState& state) {
    const std::string choose =
        " Choose the save folder with \"Browse folder\u2026\", type it into the Folder field "
        "or drop a save onto the window.";
    const std::filesystem::path game_folder =
        state.env.default_save_folder ? state.env.default_save_folder() : "";
    const bool is_default =
        !game_folder.empty() && same_folder(state.folder_text, path_text(game_folder));
    const std::string places = save_folder_search_places();
    if (is_default && state.folder_text == "." && !places.empty()) {
        return "No Dark Deity save folder found: Quillmere looked for " + places + "." + choose;
    }
    return "No saves in " + state.folder_text + (is_default ? ", the game's save folder." : ".") +
           choose;
}

}  // namespace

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
    const std::string removed = leftovers_text(remove_leftovers(folder, backup_dir));
    if (!removed.empty()) state.status = removed;
    refresh_save_lists(state);
    if (state.save_files.empty()) {
        state.status = (removed.empty() ? "" : removed + " ") + no_saves_status(state);
    }
    return state;
}

}  // namespace qm
