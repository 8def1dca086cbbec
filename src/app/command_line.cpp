#include "app/command_line.h"

#include <algorithm>
#include <charconv>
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

constexpr float min_ui_scale = 0.5f;
constexpr float max_ui_scale = 3.0f;
constexpr float steam_deck_ui_scale = 1.25f;

std::optional<float> ui_scale_value(const std::string& text) {
    float value = 0.0f;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last) return std::nullopt;
    if (!(value >= min_ui_scale && value <= max_ui_scale)) return std::nullopt;
    return value;
}

bool is_set(const EnvLookup& env, const char* name) {
    const auto value = env(name);
    return value && !value->empty();
}

}  // namespace

bool steam_deck(const EnvLookup& env) {
    return env("SteamDeck") == std::optional<std::string>("1");
}

bool started_by_steam(const EnvLookup& env) {
    return steam_deck(env) || is_set(env, "SteamAppId") || is_set(env, "SteamGameId");
}

StartupOptions parse_command_line(const std::vector<std::string>& args, const EnvLookup& env,
                                  const std::function<std::filesystem::path()>& default_folder) {
    StartupOptions options;
    const auto dir = option_value_index(args, "--dir");
    const auto backups = option_value_index(args, "--backups");
    const auto game = option_value_index(args, "--game");
    const auto scale = option_value_index(args, "--ui-scale");
    // Texts are UTF-8; on Windows a path made from narrow text would read the ANSI code page.
    // Every path is absolute from here on: a backup records where its files came from, and a
    // relative record would name another folder when the program is started elsewhere.
    options.save_folder = dir ? save_folder(args[*dir]) : absolute_path(default_folder());
    options.backup_dir =
        absolute_path(backups ? path_from_text(args[*backups]) : default_backup_dir(env));
    if (game) options.game_folder = absolute_path(path_from_text(args[*game]));
    const std::optional<float> chosen_scale = scale ? ui_scale_value(args[*scale]) : std::nullopt;
    options.ui_scale = chosen_scale.value_or(steam_deck(env) ? steam_deck_ui_scale : 1.0f);
    options.under_steam = started_by_steam(env);

    std::set<std::size_t> values;
    for (const auto& value : {dir, backups, game, scale}) {
        if (value) values.insert(*value);
    }
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (values.count(i) != 0) continue;
        const std::string& arg = args[i];
        if (arg == "--print-save-folder") options.print_save_folder = true;
        if (arg == "--help") options.show_help = true;
        if (arg == "--version") options.show_version = true;
        if (!options.save_file && is_ini_path(path_from_text(arg))) {
            options.save_file = absolute_path(path_from_text(arg));
        }
    }
    return options;
}

std::string help_text() {
    return "Usage: quillmere [--dir FOLDER] [--backups FOLDER] [--game FOLDER] [--ui-scale FACTOR] "
           "[SAVE.ini]\n"
           "Quillmere: a safe, non-destructive save editor for Dark Deity.\n"
           "\n"
           "  --dir FOLDER         the save folder to show (default: the game's save folder)\n"
           "  --backups FOLDER     where backups go (default: QuillmereBackups in your home "
           "folder)\n"
           "  --game FOLDER        the game's folder, which holds Items.csv (default: found in "
           "Steam)\n"
           "  --ui-scale FACTOR    draw text and controls FACTOR times as large, 0.5 to 3 "
           "(default: 1.25 on a Steam Deck, else 1)\n"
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
    if (!is_set(env, "DISPLAY") && !is_set(env, "WAYLAND_DISPLAY")) {
        return "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).";
    }
#endif
    return std::nullopt;
}

}  // namespace qm
