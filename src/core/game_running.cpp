#include "core/game_running.h"

#include "core/text.h"
#include "os/processes.h"

namespace qm {
namespace {

// The game runs as DarkDeity.exe on Windows and under Wine or Proton alike.
bool lists_game(const std::optional<std::vector<std::string>>& texts) {
    if (!texts) return false;
    for (const std::string& text : *texts) {
        if (ascii_lower(text).find("darkdeity.exe") != std::string::npos) return true;
    }
    return false;
}

}  // namespace

bool game_is_running() {
    return lists_game(os::process_texts());
}

#ifndef _WIN32
bool game_is_running_in(const std::filesystem::path& proc_root) {
    return lists_game(os::process_texts_in(proc_root));
}
#endif

}  // namespace qm
