#pragma once
// Native folder and file pickers (GTK on Linux, IFileOpenDialog on Windows).
#include <filesystem>

#include "app/state.h"

namespace qm {

// Blocks until the picker closes. Cancel: no path. No picker available: `unavailable` set.
PickerAnswer native_pick(PickerKind kind, const std::filesystem::path& start);

}  // namespace qm
