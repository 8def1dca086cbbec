// Start-up options and the default folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "core/paths.h"

namespace qm {
namespace {

// Puts a program name in front of args, answers environment lookups from the map, and makes
// "DEFAULT" the relative default save folder.
Result<StartupOptions> parse_args(std::vector<std::string> args,
                                  std::map<std::string, std::string> env) {
    args.insert(args.begin(), "quillmere");
    return parse_command_line(
        args,
        [env](const char* name) -> std::optional<std::string> {
            const auto found = env.find(name);
            if (found == env.end()) return std::nullopt;
            return found->second;
        },
        [] { return std::filesystem::path("DEFAULT"); });
}

// A command line that is followed; a refused one fails the test that gave it.
StartupOptions parse(const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) {
    Result<StartupOptions> options = parse_args(args, env);
    EXPECT_TRUE(options) << ::testing::PrintToString(args) << ": " << options.error();
    // A refused command line gives default options, so the calling test goes on after the failure
    // above has been recorded.
    return options ? *options : StartupOptions{};
}

// For each option the first value wins. A value is trimmed, so " /saves " becomes "/saves", and a
// value starting with a single dash is still a value. Without --backups, the backup folder is
// USERPROFILE joined with QuillmereBackups.
TEST(CommandLine, FirstExactOptionWithAValueWins) {
    const std::map<std::string, std::string> env{{"USERPROFILE", "/profile"}};
    struct Case {
        std::vector<std::string> args;
        const char* save_folder;
        const char* backup_dir;
    };
    const Case cases[] = {
        {{}, "DEFAULT", "/profile/QuillmereBackups"},
        {{"--dir", " /saves "}, "/saves", "/profile/QuillmereBackups"},
        {{"--dir", "-saves"}, "-saves", "/profile/QuillmereBackups"},
        {{"--dir", "/a", "--dir", "/b"}, "/a", "/profile/QuillmereBackups"},
        {{"--backups", "/b", "--dir", "/a"}, "/a", "/b"},
        {{"--backups", "/b", "--backups", "/c", "--dir", "/a", "--dir", "/d"}, "/a", "/b"},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, env);
        // The expected paths are made absolute because parsing makes every folder absolute.
        EXPECT_EQ(options.save_folder, absolute_path(c.save_folder))
            << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.backup_dir, absolute_path(c.backup_dir))
            << ::testing::PrintToString(c.args);
        EXPECT_FALSE(options.print_save_folder);
    }
}

// Every folder is absolute from the start, whatever folder the program was started in: a
// backup records it, and a restore started elsewhere goes back into it.
TEST(CommandLine, FoldersAreAbsoluteAndNormalised) {
    // Relative paths resolve against the current folder and are normalised: "saves/./x/../mine/"
    // becomes here/saves/mine with no trailing separator, and "b//c" becomes b/c.
    const std::filesystem::path here = std::filesystem::current_path();
    const StartupOptions options = parse(
        {"--dir", "saves/./x/../mine/", "--backups", "b//c", "--game", "./game", "s/Save1.ini"},
        {});
    EXPECT_EQ(options.save_folder, here / "saves" / "mine");
    EXPECT_EQ(options.backup_dir, here / "b" / "c");
    EXPECT_EQ(options.game_folder, here / "game");
    EXPECT_EQ(options.save_file, here / "s" / "Save1.ini");
    EXPECT_EQ(parse({}, {}).save_folder, here / "DEFAULT");
    // With no home variable set at all, the backup folder is QuillmereBackups under the current
    // folder.
    EXPECT_EQ(parse({}, {}).backup_dir, here / "QuillmereBackups");
}

TEST(CommandLine, BackupFolderDefaults) {
    // USERPROFILE is used ahead of HOME when both are set.
    EXPECT_EQ(parse({}, {{"USERPROFILE", "/p"}, {"HOME", "/h"}}).backup_dir,
              absolute_path("/p/QuillmereBackups"));
#ifndef _WIN32
    // HOME is checked only outside Windows, where "/h/QuillmereBackups" is already absolute.
    EXPECT_EQ(parse({}, {{"HOME", "/h"}}).backup_dir, "/h/QuillmereBackups");
#endif
    EXPECT_TRUE(parse({"--print-save-folder"}, {}).print_save_folder);
}

// There is no game folder unless --game is given, the first --game wins, and --game leaves the
// save folder alone.
TEST(CommandLine, GameFolderOnlyWhenGiven) {
    EXPECT_FALSE(parse({}, {}).game_folder);
    EXPECT_EQ(parse({"--game", "/g", "--game", "/h"}, {}).game_folder, absolute_path("/g"));
    EXPECT_EQ(parse({"--dir", "/a", "--game", "/g"}, {}).save_folder, absolute_path("/a"));
}

// The first positional argument ending in .ini, in any letter case, is the save file; "notes.txt"
// is passed over. A bare ".ini" is no save, and option values are never taken for one.
TEST(CommandLine, SaveFileHelpAndVersion) {
    struct Case {
        std::vector<std::string> args;
        std::optional<std::filesystem::path> save_file;
        bool help;
        bool version;
    };
    const Case cases[] = {
        {{"/saves/Save1.ini"}, absolute_path("/saves/Save1.ini"), false, false},
        {{"notes.txt", "save2.INI", "Save3.ini"}, absolute_path("save2.INI"), false, false},
        // Option values stay values, also when they look like a save or another option.
        {{"--dir", "/a/Save1.ini", "--backups", "/b/Save2.ini"}, std::nullopt, false, false},
        {{"--game", "/g/Save1.ini"}, std::nullopt, false, false},
        {{"--dir", "/saves", "Save1.ini", "--version"}, absolute_path("Save1.ini"), false, true},
        {{"--help", "--version"}, std::nullopt, true, true},
        {{".ini", "notes.txt"}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, {});
        EXPECT_EQ(options.save_file, c.save_file) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.show_help, c.help) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.show_version, c.version) << ::testing::PrintToString(c.args);
    }
    // A save given by position leaves --dir as the save folder.
    EXPECT_EQ(parse({"--dir", "/a", "/b/Save1.ini"}, {}).save_folder, absolute_path("/a"));
}

// --ui-scale wins over the Steam Deck's 1.25.
TEST(CommandLine, UiScaleAndSteam) {
    // SteamDeck=1 sets the scale to 1.25 and marks Steam, while SteamDeck=0 does neither. A
    // non-empty SteamAppId or SteamGameId, even "0", marks Steam without changing the scale. Empty
    // values mark nothing. 0.5 and 3 are both accepted.
    struct Case {
        std::vector<std::string> args;
        std::map<std::string, std::string> env;
        float scale;
        bool steam;
    };
    const Case cases[] = {
        {{}, {}, 1.0f, false},
        {{}, {{"SteamDeck", "1"}}, 1.25f, true},
        {{}, {{"SteamDeck", "0"}}, 1.0f, false},
        {{"--ui-scale", "1.5"}, {{"SteamDeck", "1"}}, 1.5f, true},
        {{"--ui-scale", "0.5"}, {}, 0.5f, false},
        {{"--ui-scale", "3"}, {}, 3.0f, false},
        {{"--ui-scale", "2", "--ui-scale", "1.5"}, {}, 2.0f, false},
        {{}, {{"SteamAppId", "0"}}, 1.0f, true},
        {{}, {{"SteamGameId", "1234567890"}}, 1.0f, true},
        {{}, {{"SteamAppId", ""}, {"SteamGameId", ""}}, 1.0f, false},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, c.env);
        // Exact float equality holds here because every expected scale is a binary fraction.
        EXPECT_EQ(options.ui_scale, c.scale) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.under_steam, c.steam) << ::testing::PrintToString(c.env);
    }
}

// What cannot be followed is refused before anything starts, naming the option or the value
// and pointing to --help; nothing in it is taken as a folder or a save.
TEST(CommandLine, RefusesUnknownOptionsMissingValuesAndScalesOutOfRange) {
    struct Case {
        std::vector<std::string> args;
        const char* first_line;
    };
    // Options match exactly, with no --name=value form and no change of letter case, and a lone
    // "-" is unknown. A folder value must be non-blank after trimming and must not begin with
    // "--". A scale must read wholly as a number from 0.5 to 3, so "1.5x", "nan" and "inf" are
    // refused with the text given.
    const Case cases[] = {
        {{"--bogus-option"}, "quillmere: unknown option --bogus-option"},
        {{"Save1.ini", "-h"}, "quillmere: unknown option -h"},
        {{"--HELP"}, "quillmere: unknown option --HELP"},
        {{"--dir=/saves"}, "quillmere: unknown option --dir=/saves"},
        {{"--dir", "/a", "-"}, "quillmere: unknown option -"},
        {{"--dir"}, "quillmere: --dir needs a folder after it"},
        {{"--dir", ""}, "quillmere: --dir needs a folder after it"},
        {{"--dir", " \t"}, "quillmere: --dir needs a folder after it"},
        {{"--dir", "--backups", "/b"}, "quillmere: --dir needs a folder after it"},
        {{"--dir", "/a", "--backups"}, "quillmere: --backups needs a folder after it"},
        {{"--game", "--help"}, "quillmere: --game needs a folder after it"},
        {{"--ui-scale"}, "quillmere: --ui-scale needs a number after it"},
        {{"--ui-scale", "--dir", "/a"}, "quillmere: --ui-scale needs a number after it"},
        {{"--ui-scale", "9"}, "quillmere: --ui-scale must be between 0.5 and 3, not 9"},
        {{"--ui-scale", "0.4"}, "quillmere: --ui-scale must be between 0.5 and 3, not 0.4"},
        {{"--ui-scale", "3.01"}, "quillmere: --ui-scale must be between 0.5 and 3, not 3.01"},
        {{"--ui-scale", "1.5x"}, "quillmere: --ui-scale must be between 0.5 and 3, not 1.5x"},
        {{"--ui-scale", "nan"}, "quillmere: --ui-scale must be between 0.5 and 3, not nan"},
        {{"--ui-scale", "1", "--ui-scale", "inf"},
         "quillmere: --ui-scale must be between 0.5 and 3, not inf"},
        // The first mistake is the one named.
        {{"--bogus", "--ui-scale", "9"}, "quillmere: unknown option --bogus"},
        // Asking for help does not pass over a mistake beside it.
        {{"--help", "--ui-scale", "9"}, "quillmere: --ui-scale must be between 0.5 and 3, not 9"},
    };
    // Each refusal is its first line followed by a second line pointing to --help.
    for (const Case& c : cases) {
        const Result<StartupOptions> options = parse_args(c.args, {});
        ASSERT_FALSE(options) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.error(),
                  std::string(c.first_line) + "\nSee quillmere --help for the options.");
    }
}

TEST(CommandLine, HelpNamesEveryOption) {
    for (const char* option :
         {"--dir", "--backups", "--game", "--ui-scale", "SAVE.ini", "--help", "--version"}) {
        // Only checks that each option name appears somewhere in the help text.
        EXPECT_NE(help_text().find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(version_text().starts_with("Quillmere ")) << version_text();
}

TEST(CommandLine, MissingDisplayMessage) {
    // Builds an environment lookup from a map; a name not in the map reads as unset.
    const auto env = [](std::map<std::string, std::string> values) {
        return [values](const char* name) -> std::optional<std::string> {
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    };
#ifdef _WIN32
    // On Windows no display is ever asked for.
    EXPECT_EQ(missing_display_message(env({})), std::nullopt);
#else
    const std::string message =
        "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).";
    EXPECT_EQ(missing_display_message(env({})), message);
    // An empty DISPLAY counts as unset; either variable being non-empty is enough.
    EXPECT_EQ(missing_display_message(env({{"DISPLAY", ""}})), message);
    EXPECT_EQ(missing_display_message(env({{"DISPLAY", ":0"}})), std::nullopt);
    EXPECT_EQ(missing_display_message(env({{"WAYLAND_DISPLAY", "wayland-0"}})), std::nullopt);
#endif
}

}  // namespace
}  // namespace qm
