#pragma once
// WRITE and "Continue": everything between pressing WRITE and the renamed file on disk.
#include <filesystem>
#include <string_view>

#include "app/state.h"
#include "core/change_set.h"

namespace qm {

// The Write frame action: builds and applies the change set for its lines, checks the new
// file name, and asks for confirmation when a file would be replaced; else writes.
void write_action(AppState& state);
// Game-running check, fresh read, application, "before-write" backup, safe write.
void write_changes(AppState& state, const ChangeSet& changes, const std::filesystem::path& target,
                   bool allow_overwrite);
// "Continue" on a pending write: write_changes, unless the source named by the Folder field
// and the save list is no longer the one the question was asked about.
void confirmed_write(AppState& state, const PendingWrite& pending);

// A new-file name (already trimmed): one that counts as a save (core/save_names.h), no path.
bool is_valid_new_file_name(std::string_view name);

}  // namespace qm
