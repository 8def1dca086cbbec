/*
 * Tests `game_is_running_in`, which takes a folder laid out like /proc and reports whether any
 * numbered process folder names an exe of the game. `FakeProc` builds such a tree in a temporary
 * folder, and each case adds process folders holding comm and cmdline files before asking for the
 * verdict. The cases expect a match in either file, in any letter case, and inside a longer name
 * or a later argument, but never a match without ".exe". The last test reads the real process
 * table through `os::process_texts`.
 */
#include "core/game_running.h"

#include <gtest/gtest.h>

#include "os/processes.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

#ifndef _WIN32

// A /proc-like tree: numbered folders with comm (name and line feed) and cmdline (NUL
// separated arguments).
struct FakeProc {
    TempDir root;
    void add(const std::string& pid, const std::string& comm, const std::string& cmdline) {
        fs::create_directories(root / pid);
        // An empty comm or cmdline writes no file at all, so a case can leave either one out; comm
        // gets the line feed that the real table puts after the name.
        if (!comm.empty()) write_bytes(root / pid / "comm", comm + "\n");
        if (!cmdline.empty()) write_bytes(root / pid / "cmdline", cmdline);
    }
};

TEST(GameIsRunning, LooksForDarkDeityExeInNamesAndCommandLines) {
    using namespace std::string_literals;
    struct Case {
        const char* name;
        std::string comm;
        std::string cmdline;
        bool running;
    };
    const std::vector<Case> cases = {
        {"the game by name", "DarkDeity.exe", "", true},
        {"upper case under Proton", "",
         "Z:\\home\\deck\\.local\\share\\Steam\\steamapps\\common\\Dark Deity\\DARKDEITY.EXE\0"s,
         true},
        {"part of a longer name", "notdarkdeity.exe", "", true},
        {"in a later argument", "wine64", "wine64\0C:\\Games\\DarkDeity.exe\0-windowed\0"s, true},
        {"another program", "bash", "/bin/bash\0--login\0"s, false},
        {"the name without .exe", "DarkDeity", "DarkDeity\0"s, false},
    };
    for (const Case& c : cases) {
        FakeProc proc;
        // Every case also holds an unrelated process 1, so the verdict must come from folder 4242
        // and not merely from the first folder read.
        proc.add("1", "systemd", "/sbin/init\0"s);
        proc.add("4242", c.comm, c.cmdline);
        EXPECT_EQ(game_is_running_in(proc.root.path()), c.running) << c.name;
    }
}

TEST(GameIsRunning, OnlyProcessFoldersCountAndAnUnreadableTableMeansNotRunning) {
    FakeProc proc;
    // Both "self" and the plain file at the top carry the game's name, yet neither is a numbered
    // folder, so neither may count.
    proc.add("self", "DarkDeity.exe", "");  // not a process number
    write_bytes(proc.root / "DarkDeity.exe", "");
    fs::create_directories(proc.root / "77");  // a process that vanished: nothing to read
    EXPECT_FALSE(game_is_running_in(proc.root.path()));
    // A table folder that does not exist gives false rather than an error.
    EXPECT_FALSE(game_is_running_in(proc.root / "missing"));
}

TEST(GameIsRunning, ReadsTheRealProcessTable) {
    // This test program is itself in the table, by name.
    const std::optional<std::vector<std::string>> texts = os::process_texts();
    ASSERT_TRUE(texts.has_value());
    EXPECT_TRUE(std::any_of(texts->begin(), texts->end(), [](const std::string& text) {
        return text.find("core_tests") != std::string::npos;
    }));
}

#endif

}  // namespace
}  // namespace qm
