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

StartupOptions parse(std::vector<std::string> args, std::map<std::string, std::string> env) {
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
        {{"--dir"}, "DEFAULT", "/profile/QuillmereBackups"},
        {{"--dir", "/a", "--dir", "/b"}, "/a", "/profile/QuillmereBackups"},
        {{"--backups", "/b", "--dir", "/a"}, "/a", "/b"},
        {{"--dir", "/a", "--backups"}, "/a", "/profile/QuillmereBackups"},
        {{"--DIR", "/a", "--dir=/b", "--backups=/c"}, "DEFAULT", "/profile/QuillmereBackups"},
        {{"--dir", "--backups", "/b"}, "--backups", "/b"},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, env);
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
    const std::filesystem::path here = std::filesystem::current_path();
    const StartupOptions options = parse(
        {"--dir", "saves/./x/../mine/", "--backups", "b//c", "--game", "./game", "s/Save1.ini"},
        {});
    EXPECT_EQ(options.save_folder, here / "saves" / "mine");
    EXPECT_EQ(options.backup_dir, here / "b" / "c");
    EXPECT_EQ(options.game_folder, here / "game");
    EXPECT_EQ(options.save_file, here / "s" / "Save1.ini");
    EXPECT_EQ(parse({}, {}).save_folder, here / "DEFAULT");
    EXPECT_EQ(parse({}, {}).backup_dir, here / "QuillmereBackups");
}

TEST(CommandLine, BackupFolderDefaults) {
    EXPECT_EQ(parse({}, {{"USERPROFILE", "/p"}, {"HOME", "/h"}}).backup_dir,
              absolute_path("/p/QuillmereBackups"));
#ifndef _WIN32
    EXPECT_EQ(parse({}, {{"HOME", "/h"}}).backup_dir, "/h/QuillmereBackups");
#endif
    EXPECT_TRUE(parse({"--print-save-folder"}, {}).print_save_folder);
}

TEST(CommandLine, GameFolderOnlyWhenGiven) {
    EXPECT_FALSE(parse({}, {}).game_folder);
    EXPECT_FALSE(parse({"--game"}, {}).game_folder);
    EXPECT_FALSE(parse({"--game=/g"}, {}).game_folder);
    EXPECT_EQ(parse({"--game", "/g", "--game", "/h"}, {}).game_folder, absolute_path("/g"));
    EXPECT_EQ(parse({"--dir", "/a", "--game", "/g"}, {}).save_folder, absolute_path("/a"));
}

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
        {{"--dir", "/a/Save1.ini", "--backups", "--help"}, std::nullopt, false, false},
        {{"--game", "/g/Save1.ini"}, std::nullopt, false, false},
        {{"--dir", "/saves", "Save1.ini", "--version"}, absolute_path("Save1.ini"), false, true},
        {{"--help", "--version"}, std::nullopt, true, true},
        {{"--HELP", "-h", ".ini"}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, {});
        EXPECT_EQ(options.save_file, c.save_file) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.show_help, c.help) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.show_version, c.version) << ::testing::PrintToString(c.args);
    }
    EXPECT_EQ(parse({"--dir", "/a", "/b/Save1.ini"}, {}).save_folder, absolute_path("/a"));
}

// --ui-scale wins over the Steam Deck's 1.25; a value that is no number from 0.5 to 3 counts
// as not given, and is read as nothing else.
TEST(CommandLine, UiScaleAndSteam) {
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
        {{"--ui-scale", "3.5"}, {}, 1.0f, false},
        {{"--ui-scale", "0.4"}, {{"SteamDeck", "1"}}, 1.25f, true},
        {{"--ui-scale", "1.5x"}, {}, 1.0f, false},
        {{"--ui-scale", "nan"}, {}, 1.0f, false},
        {{"--ui-scale", "--dir", "/a"}, {}, 1.0f, false},
        {{"--ui-scale"}, {}, 1.0f, false},
        {{}, {{"SteamAppId", "0"}}, 1.0f, true},
        {{}, {{"SteamGameId", "1234567890"}}, 1.0f, true},
        {{}, {{"SteamAppId", ""}, {"SteamGameId", ""}}, 1.0f, false},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, c.env);
        EXPECT_EQ(options.ui_scale, c.scale) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.under_steam, c.steam) << ::testing::PrintToString(c.env);
    }
    // A scale's value is not a save to open.
    EXPECT_FALSE(parse({"--ui-scale", "Save1.ini"}, {}).save_file);
}

TEST(CommandLine, HelpNamesEveryOption) {
    for (const char* option :
         {"--dir", "--backups", "--game", "--ui-scale", "SAVE.ini", "--help", "--version"}) {
        EXPECT_NE(help_text().find(option), std::string::npos) << option;
    }
    EXPECT_TRUE(version_text().starts_with("Quillmere ")) << version_text();
}

TEST(CommandLine, MissingDisplayMessage) {
    const auto env = [](std::map<std::string, std::string> values) {
        return [values](const char* name) -> std::optional<std::string> {
            const auto found = values.find(name);
            if (found == values.end()) return std::nullopt;
            return found->second;
        };
    };
#ifdef _WIN32
    EXPECT_EQ(missing_display_message(env({})), std::nullopt);
#else
    const std::string message =
        "Quillmere needs a graphical display (DISPLAY or WAYLAND_DISPLAY is not set).";
    EXPECT_EQ(missing_display_message(env({})), message);
    EXPECT_EQ(missing_display_message(env({{"DISPLAY", ""}})), message);
    EXPECT_EQ(missing_display_message(env({{"DISPLAY", ":0"}})), std::nullopt);
    EXPECT_EQ(missing_display_message(env({{"WAYLAND_DISPLAY", "wayland-0"}})), std::nullopt);
#endif
}

}  // namespace
}  // namespace qm
