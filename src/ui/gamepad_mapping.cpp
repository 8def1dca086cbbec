/*
 * Turns one gamepad's state, in GLFW's numbering, into ImGui's navigation inputs as 0 or 1.
 * Buttons are read directly, while stick and trigger axes count only past a threshold. A second
 * pad's array is merged in by taking the larger value of each input.
 */
#include "ui/gamepad_mapping.h"

#include <algorithm>

namespace qm {
namespace {

constexpr float stick_threshold = 0.5f;
// For example, a trigger at -0.2 leaves TweakSlow at 0, and one at 0.1 sets it to 1.
constexpr float trigger_threshold = 0.0f;  // half-way from released (-1) to full (1)

float on(bool down) {
    return down ? 1.0f : 0.0f;
}

}  // namespace

NavInputArray nav_inputs(const GamepadState& pad) {
    using B = GamepadState::Button;
    using A = GamepadState::Axis;
    const auto button = [&pad](B b) { return on(pad.buttons[b] != 0); };
    NavInputArray in{};
    in[ImGuiNavInput_Activate] = button(B::a);
    in[ImGuiNavInput_Cancel] = button(B::b);
    in[ImGuiNavInput_Menu] = button(B::x);
    in[ImGuiNavInput_Input] = button(B::y);
    in[ImGuiNavInput_DpadLeft] = button(B::dpad_left);
    in[ImGuiNavInput_DpadRight] = button(B::dpad_right);
    in[ImGuiNavInput_DpadUp] = button(B::dpad_up);
    in[ImGuiNavInput_DpadDown] = button(B::dpad_down);
    // The test is strict: a stick at exactly 0.5, or one drifting at -0.3, leaves the direction at
    // 0.
    in[ImGuiNavInput_LStickLeft] = on(pad.axes[A::left_x] < -stick_threshold);
    in[ImGuiNavInput_LStickRight] = on(pad.axes[A::left_x] > stick_threshold);
    in[ImGuiNavInput_LStickUp] = on(pad.axes[A::left_y] < -stick_threshold);
    in[ImGuiNavInput_LStickDown] = on(pad.axes[A::left_y] > stick_threshold);
    in[ImGuiNavInput_FocusPrev] = button(B::left_bumper);
    in[ImGuiNavInput_FocusNext] = button(B::right_bumper);
    in[ImGuiNavInput_TweakSlow] = on(pad.axes[A::left_trigger] > trigger_threshold);
    in[ImGuiNavInput_TweakFast] = on(pad.axes[A::right_trigger] > trigger_threshold);
    in[menu_button_input] = button(B::start);
    return in;
}

void add_nav_inputs(NavInputArray& into, const NavInputArray& more) {
    // This takes the larger value of each input, which for values of 0 and 1 means a press on
    // either pad counts.
    for (std::size_t i = 0; i < into.size(); ++i) into[i] = std::max(into[i], more[i]);
}

}  // namespace qm
