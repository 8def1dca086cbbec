#pragma once
// A gamepad as GLFW's gamepad mappings present it, turned into ImGui's navigation inputs.
// GLFW's mappings name the controls alike on a Steam Deck, an Xbox pad and a PlayStation pad
// (A is Cross, B Circle, X Square, Y Triangle); ImGui 1.86's own GLFW back end reads raw
// button numbers instead, which differ from pad to pad, so the program reads the gamepad here.
#include <imgui.h>

#include <array>

namespace qm {

// GLFWgamepadstate with GLFW's numbering (window/event_loop.cpp checks that the numbers agree).
struct GamepadState {
    enum Button {
        a,
        b,
        x,
        y,
        left_bumper,
        right_bumper,
        back,
        start,
        guide,
        left_thumb,
        right_thumb,
        dpad_up,
        dpad_right,
        dpad_down,
        dpad_left,
        button_count
    };
    enum Axis { left_x, left_y, right_x, right_y, left_trigger, right_trigger, axis_count };
    std::array<unsigned char, button_count> buttons{};  // 1: pressed
    // Sticks from -1 to 1 (left and up negative); triggers from -1 (released) to 1.
    std::array<float, axis_count> axes{};
};

using NavInputArray = std::array<float, ImGuiNavInput_COUNT>;

// Each control as ImGui names it, 0 or 1: A Activate, B Cancel, X Menu, Y Input, the D-pad,
// the left stick past half-way, the shoulder buttons FocusPrev / FocusNext and the triggers
// past half-way TweakSlow / TweakFast. Only whole presses count, so a stick that drifts a
// little changes nothing.
NavInputArray nav_inputs(const GamepadState& pad);
// Two gamepads at once act as one: a control is down when it is down on either.
void add_nav_inputs(NavInputArray& into, const NavInputArray& more);

}  // namespace qm
