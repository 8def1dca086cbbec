#pragma once
// Pointing the program at a save and loading it: the pickers, dropped files, "Load".
#include <filesystem>
#include <vector>

#include "app/state.h"

namespace qm {

void browse_folder(AppState& state);
void open_other_file(AppState& state);
// What "Open other file…" does with a chosen file (also used for a dropped file).
void open_save_path(AppState& state, const std::filesystem::path& file);
void load_selected_save(AppState& state);

// Files dropped onto the window: the first .ini among them is opened like "Open other file…".
bool is_ini_path(const std::filesystem::path& path);  // extension .ini in any letter case
void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths);

}  // namespace qm
