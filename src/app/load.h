#pragma once
// Pointing the program at a save and loading it: the pickers, dropped files, "Load".
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/loaded_file_watch.h"
#include "app/state.h"
#include "app/work.h"
#include "core/save_model.h"

namespace qm {

// Asks the environment's native picker, starting in `start`; nothing when cancelled. When the
// pickers open inside the window (app/chooser.h), or no native picker can be shown, opens the
// chooser for `purpose` instead and returns nothing: its choice comes later.
std::optional<std::filesystem::path> pick_path(AppState& state, PickerKind kind,
                                               ChooserPurpose purpose,
                                               const std::filesystem::path& start);

// The source named by the Folder field and the save list, and the loaded document: what a
// job needs to read the source afresh without the state.
struct SourceCopy {
    std::filesystem::path path;
    std::optional<SaveDocument> loaded;  // shares its bytes: copying it is cheap
};
SourceCopy copy_source(const AppState& state);
// The source read afresh from disk. While a save is loaded and the file still holds the
// same bytes, the new document shares them with the loaded one instead of a second copy.
Result<SaveDocument> read_source(const SourceCopy& source, const LoadProgress& progress = {});
// Starts a job on a copy of the source (app/work.h) whose progress begins "Reading {save}…".
// It only reads: closing the window may leave it behind (JobKind::read). `name` is the
// control that started it.
using SourceJob = std::function<WorkResult(const SourceCopy& source, WorkProgress& progress)>;
void start_on_source(AppState& state, std::string name, SourceJob job);

void browse_folder(AppState& state);
void open_other_file(AppState& state);
// What "Open other file…" does with a chosen file (also used for a dropped file).
void open_save_path(AppState& state, const std::filesystem::path& file);
void load_selected_save(AppState& state);
// "Load again": the loaded save read anew from disk, as "Load" reads it, whatever the folder
// field and the save list name now. Only ever on the player's word: nothing is read again by
// itself while the player may have typed changes or queued items against the old values.
void load_again(AppState& state);

// Preview and write act on the loaded save only: true when the folder and the chosen save
// name the file of the loaded document, as the file system sees it (any spelling of its
// folder: links, "..", letter case where the file system ignores it).
bool source_is_loaded(const AppState& state);
inline constexpr const char* not_loaded_message =
    "The save chosen above is not the one loaded. Press Load first.";
// After this program changed the loaded save on disk, it is read again (a job's part) and
// then replaces the document, the rows and the gold (the result's part). The selection
// stays unless the number of rows changed. When the reading fails the status line says so
// and the old rows stay, marked as not current.
struct LoadedAgain {
    std::optional<SaveDocument> document;
    Roster roster;
    std::string failure;             // empty when the document and every row could be read
    std::optional<FileStamp> stamp;  // the file just before it was read
};
LoadedAgain read_loaded_again(const std::filesystem::path& source,
                              const LoadProgress& progress = {});
void put_loaded_again(AppState& state, LoadedAgain again);

// Files dropped onto the window: the window loop hands them in here, and they go through
// the frame action's door (action::OpenDroppedFiles), which opens the first .ini among them
// like "Open other file…" (open_first_save). While work runs, the message window says to
// wait and drop again; when none of them is a .ini, it says so.
bool is_ini_path(const std::filesystem::path& path);  // extension .ini in any letter case
void open_dropped_files(AppState& state, const std::vector<std::filesystem::path>& paths);
void open_first_save(AppState& state, const std::vector<std::filesystem::path>& paths);

}  // namespace qm
