// The test-only switches as the program reads them at start, and the two that scripts lean
// on most: the stand-in gamepad file and the frame log's lines.
#include "diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "diagnostics/frame_log.h"
#include "diagnostics/stand_in_gamepad.h"
#include "support/temp_dir.h"
#include "ui/gamepad_mapping.h"

namespace qm::test {
namespace {

EnvLookup env_of(std::map<std::string, std::string> vars) {
    return [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
        const auto found = vars.find(name);
        if (found == vars.end()) return std::nullopt;
        return found->second;
    };
}

TEST(Diagnostics, EachSwitchIsReadFromItsOwnVariable) {
    struct Case {
        const char* what;
        std::map<std::string, std::string> vars;
        bool widget_dump, frame_counts;
        std::optional<std::filesystem::path> gamepad;
    };
    const Case cases[] = {
        {"nothing set", {}, false, false, std::nullopt},
        {"widget dump", {{"QUILLMERE_WIDGET_DUMP", "1"}}, true, false, std::nullopt},
        {"set to nothing is set", {{"QUILLMERE_FRAME_COUNTS", ""}}, false, true, std::nullopt},
        {"a gamepad file",
         {{"QUILLMERE_TEST_GAMEPAD", "/tmp/pad \xce\xa9"}},
         false,
         false,
         std::filesystem::path(u8"/tmp/pad \u03a9")},
        {"a gamepad without a file", {{"QUILLMERE_TEST_GAMEPAD", ""}}, false, false, std::nullopt},
        {"all at once",
         {{"QUILLMERE_WIDGET_DUMP", "1"},
          {"QUILLMERE_FRAME_COUNTS", "1"},
          {"QUILLMERE_TEST_GAMEPAD", "pad"}},
         true,
         true,
         std::filesystem::path("pad")},
    };
    for (const Case& c : cases) {
        const Diagnostics d = read_diagnostics(env_of(c.vars));
        EXPECT_EQ(d.widget_dump, c.widget_dump) << c.what;
        EXPECT_EQ(d.frame_counts, c.frame_counts) << c.what;
        EXPECT_EQ(d.test_gamepad, c.gamepad) << c.what;
        EXPECT_FALSE(d.work_inline) << c.what;
        EXPECT_EQ(d.notice, "") << c.what;
    }
}

// A build without the measuring switches (every release file) never runs work on the
// window's thread, and says so instead of ignoring the variable silently.
TEST(Diagnostics, InlineWorkOnlyWhereTheMeasuringSwitchesAreBuilt) {
    const Diagnostics d = read_diagnostics(env_of({{"QUILLMERE_WORK_INLINE", "1"}}));
    if (measuring_switches_built()) {
        EXPECT_TRUE(d.work_inline);
        EXPECT_EQ(d.notice, "");
    } else {
        EXPECT_FALSE(d.work_inline);
        EXPECT_NE(d.notice.find("QUILLMERE_WORK_INLINE is ignored"), std::string::npos);
    }
}

// The stand-in's controls as the loop turns a gamepad into ImGui's navigation inputs.
NavInputArray stand_in_inputs(const GLFWgamepadstate& state) {
    GamepadState pad;
    std::copy(std::begin(state.buttons), std::end(state.buttons), pad.buttons.begin());
    std::copy(std::begin(state.axes), std::end(state.axes), pad.axes.begin());
    return nav_inputs(pad);
}

NavInputArray inputs_down(std::initializer_list<ImGuiNavInput> down) {
    NavInputArray inputs{};
    for (const ImGuiNavInput input : down) inputs[input] = 1.0f;
    return inputs;
}

TEST(StandInGamepad, NamesHoldTheControlsTheyName) {
    struct Case {
        const char* names;
        NavInputArray expected;
    };
    const Case cases[] = {
        {"", inputs_down({})},
        {" \n\t", inputs_down({})},
        {"a", inputs_down({ImGuiNavInput_Activate})},
        {"up\n", inputs_down({ImGuiNavInput_DpadUp})},
        {"rb\tlt  stick-left",
         inputs_down({ImGuiNavInput_FocusNext, ImGuiNavInput_TweakSlow, ImGuiNavInput_LStickLeft})},
        {"stick-down b", inputs_down({ImGuiNavInput_LStickDown, ImGuiNavInput_Cancel})},
        {"start A ab up-", inputs_down({})},  // unknown names, and names are lower case
    };
    for (const Case& c : cases) {
        EXPECT_EQ(stand_in_inputs(held_controls(c.names)), c.expected) << '"' << c.names << '"';
    }
}

// A connected gamepad while the file exists, read again when its time changes.
TEST(StandInGamepad, FollowsTheFileAsScriptsReplaceIt) {
    TempDir dir;
    StandInGamepad pad;
    GLFWgamepadstate state;
    EXPECT_FALSE(read_stand_in_gamepad(pad, state)) << "no switch";
    pad.file = dir / "gamepad";
    EXPECT_FALSE(read_stand_in_gamepad(pad, state)) << "no file yet";

    dir.write("gamepad", "");
    const auto first = std::filesystem::last_write_time(dir / "gamepad");
    ASSERT_TRUE(read_stand_in_gamepad(pad, state));
    EXPECT_EQ(stand_in_inputs(state), inputs_down({}));

    // The same time: not read again (a reading costs only a look at the time).
    dir.write("gamepad", "a");
    std::filesystem::last_write_time(dir / "gamepad", first);
    ASSERT_TRUE(read_stand_in_gamepad(pad, state));
    EXPECT_EQ(stand_in_inputs(state), inputs_down({}));

    // A new file in its place, as the scripts write one and rename it.
    dir.write("gamepad.new", "a down");
    std::filesystem::last_write_time(dir / "gamepad.new", first + std::chrono::seconds(1));
    std::filesystem::rename(dir / "gamepad.new", dir / "gamepad");
    ASSERT_TRUE(read_stand_in_gamepad(pad, state));
    EXPECT_EQ(stand_in_inputs(state),
              inputs_down({ImGuiNavInput_Activate, ImGuiNavInput_DpadDown}));

    // Gone is unplugged; back with the time it had, it is read anew.
    std::filesystem::remove(dir / "gamepad");
    EXPECT_FALSE(read_stand_in_gamepad(pad, state));
    dir.write("gamepad", "x");
    std::filesystem::last_write_time(dir / "gamepad", first + std::chrono::seconds(1));
    ASSERT_TRUE(read_stand_in_gamepad(pad, state));
    EXPECT_EQ(stand_in_inputs(state), inputs_down({ImGuiNavInput_Menu}));
}

std::vector<std::string> lines_of(std::FILE* file) {
    std::rewind(file);
    std::vector<std::string> lines;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, file)) lines.emplace_back(buffer);
    return lines;
}

TEST(FrameLog, CountsWhenTheyChangeAndATimeForEveryFrameBuilt) {
    FrameLog off;
    log_going_to_sleep(off, {1, 2, 3});  // no file: nothing, and no crash
    log_frame_built(off);

    std::FILE* file = std::tmpfile();
    ASSERT_NE(file, nullptr);
    FrameLog log{file};
    log_going_to_sleep(log, {0, 0, 0});
    log_frame_built(log);
    log_frame_built(log);
    log_going_to_sleep(log, {1, 2, 1});
    log_going_to_sleep(log, {1, 2, 1});  // a loop at rest writes nothing
    log_going_to_sleep(log, {1, 3, 1});
    const std::vector<std::string> lines = lines_of(file);
    std::fclose(file);

    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "frames\t0\t0\t0\n");
    EXPECT_EQ(lines[3], "frames\t1\t2\t1\n");
    EXPECT_EQ(lines[4], "frames\t1\t3\t1\n");
    double times[2] = {};
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(lines[1 + i].rfind("frame_time\t", 0), 0u) << lines[1 + i];
        std::istringstream(lines[1 + i].substr(11)) >> times[i];
    }
    EXPECT_GT(times[0], 0.0);
    EXPECT_GE(times[1], times[0]);
}

}  // namespace
}  // namespace qm::test
