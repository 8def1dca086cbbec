#include "app/command_line.h"

#include <algorithm>
#include <set>

#include "app/load.h"
#include "core/paths.h"
#include "quillmere_version.h"

namespace qm {
namespace {

// The index of the argument after the first exact `option`, if the option has one.
std::optional<std::size_t> option_value_index(const std::vector<std::string>& args,
                                              const std::string& option) {
    if (args.empty()) return std::nullopt;
    const auto found = std::find(args.begin() + 1, args.end(), option);
    if (found == args.end() || found + 1 == args.end()) return std::nullopt;
    return static_cast<std::size_t>(found - args.begin()) + 1;
}

std::filesystem::path default_backup_dir(const EnvLookup& env) {
    if (const auto profile = env("USERPROFILE")) {
        return path_from_text(*profile) / "QuillmereBackups";
    }
#ifndef _WIN32
    // USERPROFILE is a Windows variable; the home folder is its counterpart here.
    if (const auto home = env("HOME"); home && !home->empty()) {
        return path_from_text(*home) / "QuillmereBackups";
    }
#endif
    return "QuillmereBackups";
}

}  // namespace

StartupOptions parse_command_line(const std::vector<std::string>& args, const EnvLookup& env,
                                  const std::function<std::filesystem::path()>& default_folder) {
    StartupOptions options;
    const auto dir = option_value_index(args, "--dir");
    const auto backups = option_value_index(args, "--backups");
    const auto game = option_value_index(args, "--game");
    // Texts are UTF-8; on Windows a path made from narrow text would read the ANSI code page.
    options.save_folder = dir ? path_from_text(args[*dir]) : default_folder();
    options.backup_dir = backups ? path_from_text(args[*backups]) : default_backup_dir(env);
    if (game) options.game_folder = path_from_text(args[*game]);

    std::set<std::size_t> values;
    for (const auto& value : {dir, backups, game}) {
        if (value) values.insert(*value);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (values.count(i) != 0) continue;
        const std::string& arg = args[i];
        if (arg == "--print-save-folder") options.print_save_folder = true;
        if (arg == "--help") options.show_help = true;
        if (arg == "--version") options.show_version = true;
        if (!options.save_file && is_ini_path(path_from_text(arg))) {
            options.save_file = path_from_text(arg);
        }
    }
    return options;
}

std::string help_text() {
    return "Usage: quillmere [--dir FOLDER] [--backups FOLDER] [--game FOLDER] [SAVE.ini]\n"
           "Quillmere: a safe, non-destructive save editor for Dark Deity.\n"
           "\n"
           "  --dir FOLDER         the save folder to show (default: the game's save folder)\n"
           "  --backups FOLDER     where backups go (default: QuillmereBackups in your home "
           "folder)\n"
           "  --game FOLDER        the game's folder, which holds Items.csv (default: found in "
           "Steam)\n"
           "  SAVE.ini             a save to open at start, as \"Open other file\xE2\x80\xA6\" "
           "does\n"
           "  --print-save-folder  print the default save folder and exit\n"
           "  --help               print these options and exit\n"
           "  --version            print the version and exit\n";
}

std::string version_text() {
    return "Quillmere " QUILLMERE_VERSION "\n";
}

std::optional<std::string> missing_display_message([[maybe_unused]] const EnvLookup& env) {
#ifndef _WIN32
    const auto is_set = [&env](const char* name) {
        const auto value = env(name);
        return value && !value->empty();
    };
    if (!is_set("DISPLAY") && !is_set("WAYLAND_DISPLAY")) {
        return "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).";
    }
#endif
    return std::nullopt;
}

}  // namespace qm
