#pragma once
// Write mode controls, the WRITE action, the "Confirm" window and the guarded write.
#include <filesystem>
#include <string_view>

#include "main/app_state.h"

namespace qm {

// The wrapping row: "Save as NEW file …" radio, name drop-down, name field, "Overwrite …" radio.
void show_write_mode_row(AppState& state);
// The Write frame action.
void write_action(AppState& state);
// Game-running check, fresh read, application, "before-write" backup, safe write.
void write_changes(AppState& state, const ChangeSet& changes, const std::filesystem::path& target,
                   bool allow_overwrite);
// "Continue" on a pending write: write_changes, unless the source named by the Folder field
// and the save list is no longer the one the question was asked about.
void confirmed_write(AppState& state, const PendingWrite& pending);

// A new-file name (already trimmed): ends in ".ini" in any case, at least 5 bytes, no path.
bool is_valid_new_file_name(std::string_view name);

}  // namespace qm
