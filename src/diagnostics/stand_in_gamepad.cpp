/*
 * Builds a GLFW gamepad state from a text file of control names, so scripts can hold buttons,
 * triggers and stick directions by rewriting that file. held_controls splits the text on
 * whitespace and marks each known name as held. read_stand_in_gamepad reads the file again only
 * when its write time changes, and otherwise hands back the state it parsed last.
 */
#include "diagnostics/stand_in_gamepad.h"

#include <fstream>
#include <iterator>
#include <string>

namespace qm {
namespace {

// A name found in neither table is ignored, and a name given twice only sets the same value again.
void hold(GLFWgamepadstate& pad, std::string_view name) {
    struct Button {
        std::string_view name;
        int button;
    };
    static constexpr Button buttons[] = {{"a", GLFW_GAMEPAD_BUTTON_A},
                                         {"b", GLFW_GAMEPAD_BUTTON_B},
                                         {"x", GLFW_GAMEPAD_BUTTON_X},
                                         {"y", GLFW_GAMEPAD_BUTTON_Y},
                                         {"lb", GLFW_GAMEPAD_BUTTON_LEFT_BUMPER},
                                         {"rb", GLFW_GAMEPAD_BUTTON_RIGHT_BUMPER},
                                         {"up", GLFW_GAMEPAD_BUTTON_DPAD_UP},
                                         {"down", GLFW_GAMEPAD_BUTTON_DPAD_DOWN},
                                         {"left", GLFW_GAMEPAD_BUTTON_DPAD_LEFT},
                                         {"right", GLFW_GAMEPAD_BUTTON_DPAD_RIGHT}};
    struct Axis {
        std::string_view name;
        int axis;
        float value;
    };
    // Each stick axis serves two names, so in "stick-left stick-right" the later name wins and
    // LEFT_X ends at +1.
    static constexpr Axis axes[] = {{"lt", GLFW_GAMEPAD_AXIS_LEFT_TRIGGER, 1.0f},
                                    {"rt", GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER, 1.0f},
                                    {"stick-left", GLFW_GAMEPAD_AXIS_LEFT_X, -1.0f},
                                    {"stick-right", GLFW_GAMEPAD_AXIS_LEFT_X, 1.0f},
                                    {"stick-up", GLFW_GAMEPAD_AXIS_LEFT_Y, -1.0f},
                                    {"stick-down", GLFW_GAMEPAD_AXIS_LEFT_Y, 1.0f}};
    for (const Button& b : buttons) {
        if (name == b.name) pad.buttons[b.button] = GLFW_PRESS;
    }
    for (const Axis& a : axes) {
        if (name == a.name) pad.axes[a.axis] = a.value;
    }
}

}  // namespace

GLFWgamepadstate held_controls(std::string_view names) {
    GLFWgamepadstate pad{};
    // GLFW reports a released trigger as -1, so a zeroed axis would read as a half-pressed
    // trigger.
    pad.axes[GLFW_GAMEPAD_AXIS_LEFT_TRIGGER] = -1.0f;  // released
    pad.axes[GLFW_GAMEPAD_AXIS_RIGHT_TRIGGER] = -1.0f;
    constexpr std::string_view space = " \t\r\n";
    std::size_t start = names.find_first_not_of(space);
    while (start != std::string_view::npos) {
        const std::size_t end = names.find_first_of(space, start);
        // For "a  lb", the loop holds "a", skips the run of spaces, then holds "lb"; there `end`
        // is npos, and substr takes the rest of the text.
        hold(pad, names.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : names.find_first_not_of(space, end);
    }
    return pad;
}

bool read_stand_in_gamepad(StandInGamepad& pad, GLFWgamepadstate& state) {
    if (!pad.file) return false;
    // A reading costs one look at the file's time, near what reading a real gamepad costs, so
    // that the idle CPU measured with the stand-in is a real gamepad's.
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(*pad.file, error);
    if (error) {
        // A missing or unreadable file forgets the time it was seen at, so the file is read again
        // as soon as it is back, even if its time is the old one.
        pad.seen.reset();
        return false;
    }
    if (time != pad.seen) {
        std::ifstream in(*pad.file);
        const std::string names{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        pad.controls = held_controls(names);
        pad.seen = time;
    }
    // When the time has not changed, the state parsed earlier is returned without opening the
    // file.
    state = pad.controls;
    return true;
}

}  // namespace qm
