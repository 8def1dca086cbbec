#pragma once
// Pointing the program at a save and loading it: the pickers, dropped files, "Load".
#include <filesystem>
#include <optional>
#include <vector>

#include "app/state.h"

namespace qm {

// Asks the environment's picker, starting in `start`; nothing when cancelled or when no
// picker could be shown (then the message window says so).
std::optional<std::filesystem::path> pick_path(AppState& state, PickerKind kind,
                                               const std::filesystem::path& start);

// The source read afresh from disk. While a save is loaded and the file still holds the
// same bytes, the new document shares them with the loaded one instead of a second copy.
Result<SaveDocument> read_source(const AppState& state);

void browse_folder(AppState& state);
void open_other_file(AppState& state);
// What "Open other file…" does with a chosen file (also used for a dropped file).
void open_save_path(AppState& state, const std::filesystem::path& file);
void load_selected_save(AppState& state);

// Preview and write act on the loaded save only: true when the folder and the chosen save
// name the file of the loaded document, as the file system sees it (any spelling of its
// folder: links, "..", letter case where the file system ignores it).
bool source_is_loaded(const AppState& state);
inline constexpr const char* not_loaded_message =
    "The save chosen above is not the one loaded. Press Load first.";
// After this program changed the loaded save on disk: reads it again and replaces the
// document, the rows and the gold. The selection stays unless the number of rows changed.
// When the reading fails the status line says so and the old rows stay, marked as not
// current.
void reread_loaded(AppState& state);

// Files dropped onto the window: the first .ini among them is opened like "Open other file…".
bool is_ini_path(const std::filesystem::path& path);  // extension .ini in any letter case
void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths);

}  // namespace qm
