/*
 * Opens the first dropped file with a .ini extension in any letter case as the save path; the rest
 * of the drop is ignored.
 */
#include "main/dropped_files.h"

#include "core/save_document.h"
#include "core/text.h"
#include "main/load_flow.h"

namespace qm {

bool is_ini_path(const std::filesystem::path& path) {
    return ascii_lower(path_text(path.extension())) == ".ini";
}

void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths) {
    for (const std::filesystem::path& path : paths) {
        if (is_ini_path(path)) {
            open_save_path(state, path);
            return;
        }
    }
}

}  // namespace qm
