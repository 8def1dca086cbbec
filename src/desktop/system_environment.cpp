/*
 * Fills the application's Environment with the real system behind it: the native pickers, the
 * game's process and folders, the file browser, folder listing and the chooser's places. A Steam
 * start also adds Steam's on-screen keyboard and sets the pickers to open inside the window.
 */
#include "desktop/system_environment.h"

#include <algorithm>

#include "core/folder_entries.h"
#include "core/game_running.h"
#include "core/locations.h"
#include "core/paths.h"
#include "desktop/picker.h"
#include "os/environment.h"
#include "os/open_folder.h"

namespace qm {
namespace {

// Home, the game's save folders found here, the game folder: each once.
std::vector<Place> chooser_places() {
    std::vector<Place> places;
    // Paths are compared with same_folder on their text, so a later path that names an earlier
    // folder is dropped and the earlier label stays.
    const auto add = [&places](std::string label, const std::filesystem::path& path) {
        const bool known = std::any_of(places.begin(), places.end(), [&path](const Place& p) {
            return same_folder(path_text(p.path), path_text(path));
        });
        if (!known) places.push_back(Place{std::move(label), path});
    };
#ifdef _WIN32
    const char* home_variable = "USERPROFILE";
#else
    const char* home_variable = "HOME";
#endif
    // An unset or empty home variable adds no Home place.
    if (const auto home = os::environment_path(home_variable); home && !home->empty()) {
        add("Home", *home);
    }
    const std::vector<std::filesystem::path> saves = found_save_folders();
    // A single save folder is labelled plainly; two become "Dark Deity saves 1" and "Dark Deity
    // saves 2".
    for (std::size_t i = 0; i < saves.size(); ++i) {
        add(saves.size() == 1 ? "Dark Deity saves" : "Dark Deity saves " + std::to_string(i + 1),
            saves[i]);
    }
    if (const auto game = find_game_folder()) add("Game folder", *game);
    return places;
}

}  // namespace

Environment system_environment(bool started_by_steam) {
    Environment env;
    env.pick = native_pick;
    env.game_is_running = [] { return game_is_running(); };
    env.default_save_folder = [] { return default_save_folder(); };
    env.find_game_folder = [] { return find_game_folder(); };
    env.open_folder = os::open_in_file_browser;
    env.list_folder = list_folder_entries;
    env.places = chooser_places;
    if (started_by_steam) {
        // Steam shows its keyboard over the focused window; typing reaches us as key events.
        env.show_keyboard = [] { os::open_link("steam://open/keyboard"); };
        env.in_window_pickers = true;
    }
    return env;
}

}  // namespace qm
