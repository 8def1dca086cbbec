#pragma once
// Write mode controls, the WRITE action, the "Confirm" window and the guarded write.
#include <filesystem>

#include "main/app_state.h"

namespace qm {

// The wrapping row: "Save as NEW file …" radio, name drop-down, name field, "Overwrite …" radio.
void show_write_mode_row(AppState& state);
// The Write frame action.
void write_action(AppState& state);
// Game-running check, fresh read, application, "before-write" backup, safe write.
void write_changes(AppState& state, const ChangeSet& changes, const std::filesystem::path& target,
                   bool allow_overwrite);

}  // namespace qm
