/*
 * Builds the Environment whose hooks reach the real system: the native picker, the game-running
 * check, the default save folder, the game folder search and the file browser.
 */
#include "platform/system_environment.h"

#include "core/game_running.h"
#include "core/locations.h"
#include "core/platform.h"
#include "platform/picker.h"

namespace qm {

Environment system_environment() {
    Environment env;
    env.pick = native_pick;
    env.game_is_running = [] { return game_is_running(); };
    env.default_save_folder = [] { return default_save_folder(); };
    env.find_game_folder = [] { return find_game_folder(); };
    env.open_folder = platform::open_in_file_browser;
    return env;
}

}  // namespace qm
