#pragma once
// Start-up: the options, their defaults, and what is checked before the window opens.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

struct StartupOptions {
    std::filesystem::path save_folder;
    std::filesystem::path backup_dir;
    // --game: the folder holding the game's Items.csv, instead of looking in the Steam folders.
    std::optional<std::filesystem::path> game_folder;
    // A save to open at start as "Open other file…" opens one (Windows "Open with", a save
    // dropped onto the program, the desktop entry's %f): the first argument naming a .ini.
    std::optional<std::filesystem::path> save_file;
    bool print_save_folder = false;  // --print-save-folder: print the default and exit
    bool show_help = false;          // --help: print the options and exit
    bool show_version = false;       // --version: print the version and exit
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// args[0] is the program. `--dir X` / `--backups X` / `--game X`: the first exact match with a
// value wins; those values are not read as anything else. Other arguments are ignored.
StartupOptions parse_command_line(const std::vector<std::string>& args, const EnvLookup& env,
                                  const std::function<std::filesystem::path()>& default_folder);

std::string help_text();     // the options, one per line
std::string version_text();  // "Quillmere 0.2.0"

// Where no window can open because there is no graphical display (neither DISPLAY nor
// WAYLAND_DISPLAY on Linux), the line that says so. Windows always has one.
std::optional<std::string> missing_display_message(const EnvLookup& env);

}  // namespace qm
