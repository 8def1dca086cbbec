#pragma once
// Start-up: the options, their defaults, and what is checked before the window opens.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/result.h"

namespace qm {

struct StartupOptions {
    std::filesystem::path save_folder;
    std::filesystem::path backup_dir;
    // --game: the folder holding the game's Items.csv, instead of looking in the Steam folders.
    std::optional<std::filesystem::path> game_folder;
    // A save to open at start as "Open other file…" opens one (Windows "Open with", a save
    // dropped onto the program, the desktop entry's %f): the first argument naming a .ini.
    std::optional<std::filesystem::path> save_file;
    // --ui-scale: how much larger than usual fonts, paddings and controls are drawn; 1.25 where
    // SteamDeck=1 is set (a 7-inch screen held at arm's length), else 1.
    float ui_scale = 1.0f;
    // Steam started the program (SteamDeck=1, SteamAppId or SteamGameId set): a text field
    // activated from the controller asks for Steam's on-screen keyboard.
    bool under_steam = false;
    bool print_save_folder = false;  // --print-save-folder: print the default and exit
    bool show_help = false;          // --help: print the options and exit
    bool show_version = false;       // --version: print the version and exit
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// args[0] is the program. `--dir X` / `--backups X` / `--game X` / `--ui-scale X`: the first of
// each counts; their values are read as nothing else. `--help`, `--version`,
// `--print-save-folder`, and the first argument naming a .ini as the save to open; other
// arguments that are no option are passed over. An unknown option, an option without its
// value, or a scale that is no number from 0.5 to 3 is refused with the whole text to show:
// what was wrong, then a pointer to --help.
Result<StartupOptions> parse_command_line(
    const std::vector<std::string>& args, const EnvLookup& env,
    const std::function<std::filesystem::path()>& default_folder);

// SteamDeck=1: a Steam Deck, in Game Mode or Desktop Mode.
bool steam_deck(const EnvLookup& env);
// Steam started the program: a Steam Deck, or SteamAppId or SteamGameId set.
bool started_by_steam(const EnvLookup& env);

std::string help_text();     // the options, one per line
std::string version_text();  // "Quillmere 0.2.0"

// Where no window can open because there is no graphical display (neither DISPLAY nor
// WAYLAND_DISPLAY on Linux), the line that says so. Windows always has one.
std::optional<std::string> missing_display_message(const EnvLookup& env);

}  // namespace qm
