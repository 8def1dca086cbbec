#pragma once
// Files dropped onto the window: the first .ini among them is opened like "Open other file…".
#include <filesystem>
#include <vector>

#include "main/app_state.h"

namespace qm {

bool is_ini_path(const std::filesystem::path& path);  // extension .ini in any letter case
void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths);

}  // namespace qm
