#pragma once
// Test-only (QUILLMERE_TEST_GAMEPAD=FILE): a file that stands in for a gamepad, so the real
// window can be measured and driven by a controller where there is none (Xvfb). While the file
// exists a gamepad is connected, holding down the controls the file lists, separated by white
// space:
//   a b x y lb rb lt rt up down left right stick-up stick-down stick-left stick-right
// (up, down, left and right are the D-pad); an empty file is a gamepad at rest. The loop reads
// it as it reads a real gamepad, as GLFW's gamepad state: at every wake-up, about 30 times a
// second while connected; like a real one plugged in, the file's appearing is seen at the next
// event. The file is read again when its time changes: replace it by a new file (write, then
// rename) for each change.
#include <GLFW/glfw3.h>

#include <filesystem>
#include <optional>
#include <string_view>

namespace qm {

// The controls a list of names holds down; unknown names are ignored.
GLFWgamepadstate held_controls(std::string_view names);

struct StandInGamepad {
    std::optional<std::filesystem::path> file;            // nothing: the switch is off
    std::optional<std::filesystem::file_time_type> seen;  // the file's time when last read
    GLFWgamepadstate controls = held_controls("");
};

// As glfwGetGamepadState: false while no file stands in; otherwise the controls it holds.
bool read_stand_in_gamepad(StandInGamepad& pad, GLFWgamepadstate& state);

}  // namespace qm
