// Start-up options and the default folders.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/command_line.h"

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
        {{"--dir", " /saves "}, " /saves ", "/profile/QuillmereBackups"},
        {{"--dir"}, "DEFAULT", "/profile/QuillmereBackups"},
        {{"--dir", "/a", "--dir", "/b"}, "/a", "/profile/QuillmereBackups"},
        {{"--backups", "/b", "--dir", "/a"}, "/a", "/b"},
        {{"--dir", "/a", "--backups"}, "/a", "/profile/QuillmereBackups"},
        {{"--DIR", "/a", "--dir=/b", "--backups=/c"}, "DEFAULT", "/profile/QuillmereBackups"},
        {{"--dir", "--backups", "/b"}, "--backups", "/b"},
    };
    for (const Case& c : cases) {
        const StartupOptions options = parse(c.args, env);
        EXPECT_EQ(options.save_folder, c.save_folder) << ::testing::PrintToString(c.args);
        EXPECT_EQ(options.backup_dir, c.backup_dir) << ::testing::PrintToString(c.args);
        EXPECT_FALSE(options.print_save_folder);
    }
}

TEST(CommandLine, BackupFolderDefaults) {
    EXPECT_EQ(parse({}, {{"USERPROFILE", "/p"}, {"HOME", "/h"}}).backup_dir, "/p/QuillmereBackups");
#ifndef _WIN32
    EXPECT_EQ(parse({}, {{"HOME", "/h"}}).backup_dir, "/h/QuillmereBackups");
#endif
    EXPECT_EQ(parse({}, {}).backup_dir, "QuillmereBackups");
    EXPECT_TRUE(parse({"--print-save-folder"}, {}).print_save_folder);
}

TEST(CommandLine, GameFolderOnlyWhenGiven) {
    EXPECT_FALSE(parse({}, {}).game_folder);
    EXPECT_FALSE(parse({"--game"}, {}).game_folder);
    EXPECT_FALSE(parse({"--game=/g"}, {}).game_folder);
    EXPECT_EQ(parse({"--game", "/g", "--game", "/h"}, {}).game_folder, std::filesystem::path("/g"));
    EXPECT_EQ(parse({"--dir", "/a", "--game", "/g"}, {}).save_folder, "/a");
}

}  // namespace
}  // namespace qm
