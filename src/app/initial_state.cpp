#include "app/initial_state.h"

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// How long the window waits for the sweep of leftovers before it opens without it.
constexpr std::chrono::seconds sweep_patience{2};

// What a run cut off part-way left behind, removed. The sweep lists the save and the backup
// folder, and either may be a share that never answers: with a window, the sweep runs on a
// thread of its own and is waited for a moment only; past that it goes on alone (it takes the
// same locks as every writer, so a later write cannot meet it half-way) and its report is not
// shown. Without a window (tests, tools) it runs here.
std::vector<std::filesystem::path> sweep_leftovers(const AppState& state,
                                                   const std::filesystem::path& folder,
                                                   const std::filesystem::path& backup_dir) {
    if (!state.env.wake_from_work) return remove_leftovers(folder, backup_dir);
    auto sweep = std::make_shared<std::packaged_task<std::vector<std::filesystem::path>()>>(
        [folder, backup_dir] { return remove_leftovers(folder, backup_dir); });
    std::future<std::vector<std::filesystem::path>> removed = sweep->get_future();
    std::thread([sweep] { (*sweep)(); }).detach();
    if (removed.wait_for(sweep_patience) != std::future_status::ready) return {};
    return removed.get();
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
    const std::string removed = leftovers_text(sweep_leftovers(state, folder, backup_dir));
    if (!removed.empty()) state.status = removed;
    // The window opens without waiting for the listing: an empty folder is told once its
    // answer says so, unless something else has taken the status line by then.
    refresh_save_lists(state, [removed, status = state.status](AppState& listed) {
        if (!listed.save_files.empty() || listed.status != status) return;
        listed.status = (removed.empty() ? "" : removed + " ") + no_saves_status(listed);
    });
    return state;
}

}  // namespace qm
