#pragma once
// The one record of program state. Everything in src/app is plain C++ without ImGui: the
// actions that change the state run and are tested without a window.
#include <array>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "app/backup_rows.h"
#include "app/backup_summary.h"
#include "app/chooser.h"
#include "app/loaded_file_watch.h"
#include "app/save_lister.h"
#include "app/work.h"
#include "core/change_set.h"
#include "core/folder_entries.h"
#include "core/item_catalogue.h"
#include "core/restore_compare.h"
#include "core/save_document.h"
#include "core/save_model.h"

namespace qm {

// A write waiting for "Continue" / "Cancel".
struct PendingWrite {
    ChangeSet change_set;
    std::filesystem::path target;
    std::vector<std::string> change_lines;
    std::string message;
    bool allow_overwrite = true;
    std::filesystem::path source;  // the source file the question and its lines are about
};

// A restore waiting for "Restore" / "Cancel": the backup's full path and the folder the
// question names, which the restore writes into; and what the restore would change, compared
// before the question was asked (app/restore_preview.h), or why it could not be compared. A
// question asked without a comparison has neither.
struct PendingRestore {
    std::filesystem::path backup;
    std::filesystem::path target;
    std::optional<RestoreComparison> comparison = {};
    std::vector<std::string> change_lines = {};  // of the comparison, as the question lists them
    std::string comparison_failure = {};
};

using PendingConfirm = std::variant<PendingWrite, PendingRestore>;

struct Popup {
    std::string title;
    std::string body;
};

enum class PickerKind { folder, save_file };

// What a native picker answered; nothing means cancelled.
struct PickerAnswer {
    std::optional<std::filesystem::path> path;
    std::optional<std::string> unavailable;  // set when no picker could be shown
};

// The system as the application sees it: the actions call these instead of the system, so
// tests answer for it (desktop/system_environment.cpp fills them with the real one). An
// empty function is a system without that part: no picker, no game folder, a game that
// does not run, no file browser.
struct Environment {
    // Shows a native picker starting in `start` (empty: the picker's default).
    std::function<PickerAnswer(PickerKind, const std::filesystem::path& start)> pick;
    std::function<bool()> game_is_running;
    // The game's own save folder, where writes and restores check for the running game.
    std::function<std::filesystem::path()> default_save_folder;
    // The game's install folder holding Items.csv.
    std::function<std::optional<std::filesystem::path>()> find_game_folder;
    // Shows a folder in the system's file manager; false when none could be started.
    std::function<bool(const std::filesystem::path&)> open_folder;
    // Long work runs on a thread of its own when this is set (app/work.h): that thread calls
    // it whenever the work's progress changes and when the work ends, to wake the event loop.
    // Empty: the work runs at once, inside the action that asks for it.
    std::function<void()> wake_from_work;
    // Shows the on-screen keyboard of what started the program (Steam's); empty where none is
    // known, as outside Steam, where a text field activated from a controller asks for none.
    std::function<void()> show_keyboard;
    // Lists a folder for the in-window chooser (app/chooser.h); called off the window's thread.
    using ListFolder =
        std::function<Result<std::vector<FolderEntry>>(const std::filesystem::path&)>;
    ListFolder list_folder;
    // The folders the chooser offers at once; called off the window's thread.
    std::function<std::vector<Place>()> places;
    // The pickers open inside the window: Steam started the program (in Game Mode a native
    // dialog can neither be worked with the controller nor fit the screen).
    bool in_window_pickers = false;
};

struct AppState {
    std::string folder_text;
    std::string selected_save;
    std::vector<std::string> save_files;
    std::string save_list_note;  // why the folder's saves could not be listed; empty when listed
    SaveListing save_listing;    // the listing behind the three above (app/save_lists.h)
    std::optional<SaveDocument> loaded;
    LoadedFileWatch loaded_watch;  // notices that the loaded save changed on disk
    std::vector<RosterRow> roster_rows;
    double loaded_gold = 0;  // the gold of `loaded`, shown above the roster
    // False when the rows could not be read again after this program changed the loaded save
    // on disk: they show the save as it was before.
    bool roster_current = true;
    std::set<std::size_t> selected_indices;

    std::string gold_input;
    std::array<std::string, stat_count> stat_inputs;  // display order
    std::string level_input;
    std::string exp_input;
    bool whole_team = false;

    ItemCatalogue item_catalogue;
    std::string item_choice;
    std::string quantity_input = "1";
    std::vector<ItemAddition> pending_items;
    std::optional<std::filesystem::path> game_dir;

    std::string preview_text;
    bool save_as_new = true;
    std::string new_file_name;
    std::vector<std::string> name_suggestions;
    std::string status = "Pick a save file, then press Load.";
    std::filesystem::path backup_dir;
    bool show_backups = false;
    // The selected backup by its folder's name, not its row: rows move when backups come and go.
    std::optional<std::filesystem::path> selected_backup;
    BackupRows backup_rows;        // what the manager lists, kept between frames
    BackupSummary backup_summary;  // what restoring the selected backup would change
    std::optional<PendingConfirm> pending_confirm;
    std::optional<Popup> popup;
    std::optional<Chooser> chooser;  // the in-window chooser, while it is open
    // A controller is in use (the frame keeps this): the pickers open inside the window.
    bool controller_in_use = false;

    float edit_panel_width = 300.0f;  // points; the user drags the panel's left edge
    Environment env;
    std::optional<RunningWork> work;  // the job that runs now, if any (app/work.h)
};

void show_message(AppState& state, std::string title, std::string body);

}  // namespace qm
