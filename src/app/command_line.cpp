#include "app/command_line.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <map>
#include <string_view>

#include "app/load.h"
#include "core/paths.h"
#include "core/text.h"
#include "quillmere_version.h"

namespace qm {
namespace {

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

// The options that take the next argument as their value, and what that value is.
struct ValueOption {
    std::string_view name;
    std::string_view value;  // "folder", "number": how the missing-value message names it
};
constexpr std::array<ValueOption, 4> value_options = {
    {{"--dir", "folder"}, {"--backups", "folder"}, {"--game", "folder"}, {"--ui-scale", "number"}}};
constexpr std::array<std::string_view, 3> flag_options = {"--help", "--version",
                                                          "--print-save-folder"};

const ValueOption* value_option(std::string_view arg) {
    for (const ValueOption& option : value_options) {
        if (option.name == arg) return &option;
    }
    return nullptr;
}

bool is_known_option(std::string_view arg) {
    return value_option(arg) != nullptr ||
           std::find(flag_options.begin(), flag_options.end(), arg) != flag_options.end();
}

// "0.5", "3": the fewest digits that read back as the same number.
std::string number_text(float value) {
    std::array<char, 32> buffer;
    const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    (void)error;  // 32 characters hold any float
    return std::string(buffer.data(), end);
}

// The whole message of a command line that cannot be followed: what was wrong, then where
// to look.
Failure refusal(const std::string& what) {
    return fail("quillmere: " + what + "\nSee quillmere --help for the options.");
}

Result<float> ui_scale_value(const std::string& text) {
    float value = 0.0f;
    const char* last = text.data() + text.size();
    const auto [end, error] = std::from_chars(text.data(), last, value);
    if (error != std::errc() || end != last || !(value >= min_ui_scale && value <= max_ui_scale)) {
        return refusal("--ui-scale must be between " + number_text(min_ui_scale) + " and " +
                       number_text(max_ui_scale) + ", not " + text);
    }
    return value;
}

bool is_set(const EnvLookup& env, const char* name) {
    const auto value = env(name);
    return value && !value->empty();
}

// The values given to the options that take one; the first of each counts.
struct GivenValues {
    std::map<std::string_view, std::string> values;
    std::optional<float> ui_scale;
};

// Takes the value of the option at args[i], which is args[i + 1].
Status take_value(const std::vector<std::string>& args, std::size_t i, const ValueOption& option,
                  GivenValues& given) {
    if (i + 1 >= args.size() || trim_white_space(args[i + 1]).empty() ||
        is_known_option(args[i + 1])) {
        return refusal(std::string(option.name) + " needs a " + std::string(option.value) +
                       " after it");
    }
    const std::string& value = args[i + 1];
    if (option.name == "--ui-scale") {
        Result<float> scale = ui_scale_value(value);
        if (!scale) return fail(scale.error());
        if (!given.ui_scale) given.ui_scale = *scale;
    }
    given.values.emplace(option.name, value);  // a later repetition keeps the first
    return success();
}

std::optional<std::filesystem::path> given_path(const GivenValues& given, std::string_view name) {
    const auto found = given.values.find(name);
    if (found == given.values.end()) return std::nullopt;
    // Texts are UTF-8; on Windows a path made from narrow text would read the ANSI code page.
    return path_from_text(found->second);
}

}  // namespace

bool steam_deck(const EnvLookup& env) {
    return env("SteamDeck") == std::optional<std::string>("1");
}

bool started_by_steam(const EnvLookup& env) {
    return steam_deck(env) || is_set(env, "SteamAppId") || is_set(env, "SteamGameId");
}

Result<StartupOptions> parse_command_line(
    const std::vector<std::string>& args, const EnvLookup& env,
    const std::function<std::filesystem::path()>& default_folder) {
    StartupOptions options;
    GivenValues given;
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (const ValueOption* option = value_option(arg)) {
            if (Status taken = take_value(args, i, *option, given); !taken) {
                return fail(taken.error());
            }
            ++i;  // the value is read as nothing else
        } else if (arg == "--help") {
            options.show_help = true;
        } else if (arg == "--version") {
            options.show_version = true;
        } else if (arg == "--print-save-folder") {
            options.print_save_folder = true;
        } else if (arg.starts_with("-")) {
            return refusal("unknown option " + arg);
        } else if (!options.save_file && is_ini_path(path_from_text(arg))) {
            options.save_file = absolute_path(path_from_text(arg));
        }
    }
    // Every path is absolute from here on: a backup records where its files came from, and a
    // relative record would name another folder when the program is started elsewhere.
    const auto dir = given.values.find("--dir");
    const auto backups = given_path(given, "--backups");
    const auto game = given_path(given, "--game");
    options.save_folder =
        dir != given.values.end() ? save_folder(dir->second) : absolute_path(default_folder());
    options.backup_dir = absolute_path(backups ? *backups : default_backup_dir(env));
    if (game) options.game_folder = absolute_path(*game);
    options.ui_scale = given.ui_scale.value_or(steam_deck(env) ? steam_deck_ui_scale : 1.0f);
    options.under_steam = started_by_steam(env);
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
