#pragma once
// The chooser inside the window: folders and .ini files, for a player with a controller (or
// in Steam's Game Mode, where a native dialog cannot be worked and does not fit the screen).
// "Browse folder…", "Open other file…" and "Game folder…" open it there; with a mouse on a
// desktop they keep the native dialog. It lists one folder at a time through the environment
// (Environment::list_folder), as work off the window's thread (app/work.h): a folder on a slow
// or hung disk never stalls the window.
#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

namespace qm {

struct AppState;

enum class ChooserPurpose { save_folder, save_file, game_folder };

struct ChooserEntry {
    std::string name;  // as shown; the file name as UTF-8
    std::filesystem::path path;
    bool folder = false;
};

// A folder the chooser offers at once: home, the game's save folders, the game folder.
struct Place {
    std::string label;
    std::filesystem::path path;
};

struct Chooser {
    ChooserPurpose purpose = ChooserPurpose::save_folder;
    std::filesystem::path folder;  // the folder shown
    // Its folders, then (for a save file) its .ini files, each group by name, letter case
    // aside; names starting with "." after the others.
    std::vector<ChooserEntry> entries;
    std::vector<Place> places;
    std::string problem;  // why the folder could not be listed; empty when it was
    bool listed = false;  // false while its listing runs
    std::string focus;    // the entry the focus starts on once listed (empty: the first)
    std::size_t shown =
        0;  // a number of the listing shown, new for each: the window sees a new one
};

// True when the pickers open inside the window: under Steam, while a controller is in use,
// or where no native picker can be shown.
bool pickers_in_window(const AppState& state);

// Opens the chooser on `start` (or, where that is no folder, on the nearest folder above it
// that is, else home).
void open_chooser(AppState& state, ChooserPurpose purpose, const std::filesystem::path& start);
// Shows another folder: one of the list, a place, or the folder above ("Up").
void chooser_go(AppState& state, const std::filesystem::path& folder);
// The player's choice: a folder ("Use this folder") or a save file (A on it). Closes the
// chooser and does what the native picker's answer does.
void chooser_choose(AppState& state, const std::filesystem::path& chosen);
void close_chooser(AppState& state);

// The title of the chooser's window for what it chooses.
const char* chooser_title(ChooserPurpose purpose);

}  // namespace qm
