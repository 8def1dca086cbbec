#include "desktop/system_environment.h"

#include "core/game_running.h"
#include "core/locations.h"
#include "desktop/picker.h"
#include "os/open_folder.h"

namespace qm {

Environment system_environment(bool started_by_steam) {
    Environment env;
    env.pick = native_pick;
    env.game_is_running = [] { return game_is_running(); };
    env.default_save_folder = [] { return default_save_folder(); };
    env.find_game_folder = [] { return find_game_folder(); };
    env.open_folder = os::open_in_file_browser;
    if (started_by_steam) {
        // Steam shows its keyboard over the focused window; typing reaches us as key events.
        env.show_keyboard = [] { os::open_link("steam://open/keyboard"); };
    }
    return env;
}

}  // namespace qm
