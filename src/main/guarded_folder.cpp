/*
 * Turns the typed Folder field and chosen save into paths, and checks the game guard through the
 * environment's seams, falling back to the system calls when a seam is unset.
 */
#include "main/guarded_folder.h"

#include <string>

#include "core/game_running.h"
#include "core/locations.h"
#include "core/save_document.h"
#include "core/text.h"

namespace qm {

std::filesystem::path path_from_utf8(std::string_view text) {
    // The bytes are copied into a u8string so the path reads them as UTF-8, not as the platform's
    // narrow encoding.
    const std::u8string utf8(text.begin(), text.end());
    return std::filesystem::path(utf8);
}

std::filesystem::path current_folder(const AppState& state) {
    return path_from_utf8(trim_white_space(state.folder_text));
}

std::filesystem::path current_source(const AppState& state) {
    return current_folder(state) / path_from_utf8(state.selected_save);
}

bool game_blocks_folder(const AppState& state, const std::filesystem::path& folder) {
    const std::filesystem::path game_folder =
        state.env.default_save_folder ? state.env.default_save_folder() : default_save_folder();
    // Only the game's own save folder can be blocked; elsewhere the running check is skipped.
    if (!same_folder(path_text(folder), path_text(game_folder))) return false;
    return state.env.game_is_running ? state.env.game_is_running() : game_is_running();
}

}  // namespace qm
