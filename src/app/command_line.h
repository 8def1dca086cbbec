#pragma once
// The two start-up options and their defaults.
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
    bool print_save_folder = false;  // --print-save-folder: print the default and exit
};

using EnvLookup = std::function<std::optional<std::string>(const char* name)>;

// args[0] is the program. `--dir X` / `--backups X` / `--game X`: the first exact match with a
// value wins.
StartupOptions parse_command_line(const std::vector<std::string>& args, const EnvLookup& env,
                                  const std::function<std::filesystem::path()>& default_folder);

}  // namespace qm
