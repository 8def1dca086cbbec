/*
 * Turns a text file named by an environment variable into gamepad input. `held_controls` parses
 * names separated by white space into a GamepadState. `stand_in_gamepad` checks the file's write
 * time on each call and parses the file again only when that time differs from the one cached. If
 * the time cannot be read, there is no gamepad, and the cached time is cleared so that a file that
 * comes back is read afresh.
 */
#include "ui/stand_in_gamepad.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace qm {

GamepadState held_controls(std::string_view names) {
    using B = GamepadState::Button;
    using A = GamepadState::Axis;
    GamepadState pad;
    // Triggers rest at -1 on their axis, so a trigger the file does not list is not pressed.
    pad.axes[A::left_trigger] = -1.0f;
    pad.axes[A::right_trigger] = -1.0f;
    const auto held = [&pad](std::string_view name) {
        struct Button {
            std::string_view name;
            B button;
        };
        static constexpr Button buttons[] = {{"a", B::a},
                                             {"b", B::b},
                                             {"x", B::x},
                                             {"y", B::y},
                                             {"lb", B::left_bumper},
                                             {"rb", B::right_bumper},
                                             {"up", B::dpad_up},
                                             {"down", B::dpad_down},
                                             {"left", B::dpad_left},
                                             {"right", B::dpad_right}};
        for (const Button& b : buttons) {
            // A name that matches nothing sets nothing, and a repeated name sets the same control
            // again.
            if (name == b.name) pad.buttons[b.button] = 1;
        }
        if (name == "lt") pad.axes[A::left_trigger] = 1.0f;
        if (name == "rt") pad.axes[A::right_trigger] = 1.0f;
        if (name == "stick-left") pad.axes[A::left_x] = -1.0f;
        if (name == "stick-right") pad.axes[A::left_x] = 1.0f;
        if (name == "stick-up") pad.axes[A::left_y] = -1.0f;
        if (name == "stick-down") pad.axes[A::left_y] = 1.0f;
    };
    constexpr std::string_view space = " \t\r\n";
    // Trace for "  a lb": start 2 and end 3 give "a". Then start 4 and end npos give "lb", because
    // substr with npos takes the rest. After that start is npos, so the loop ends.
    std::size_t start = names.find_first_not_of(space);
    while (start != std::string_view::npos) {
        const std::size_t end = names.find_first_of(space, start);
        held(names.substr(start, end == std::string_view::npos ? end : end - start));
        start = end == std::string_view::npos ? end : names.find_first_not_of(space, end);
    }
    return pad;
}

std::optional<NavInputArray> stand_in_gamepad() {
    // Read once per process: the variable is looked up only on the first call.
    static const char* const file = std::getenv("QUILLMERE_TEST_GAMEPAD");
    if (file == nullptr) return std::nullopt;
    // A reading costs one look at the file's time, near what reading a real gamepad costs, so
    // that the idle CPU measured with the stand-in is a real gamepad's.
    static std::optional<std::filesystem::file_time_type> seen;
    static NavInputArray controls{};
    std::error_code error;
    const std::filesystem::file_time_type time = std::filesystem::last_write_time(file, error);
    if (error) {
        seen.reset();
        return std::nullopt;
    }
    // An empty `seen` never equals a time, so the first call, and the first after an error, always
    // reads the file.
    if (time != seen) {
        // If the file cannot be opened, `names` stays empty and the result is a gamepad at rest.
        std::ifstream in(file);
        const std::string names{std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>()};
        controls = nav_inputs(held_controls(names));
        seen = time;
    }
    return controls;
}

}  // namespace qm
