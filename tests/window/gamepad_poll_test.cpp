// The gamepad as the event loop reads it: GLFW's gamepad controls to ImGui's navigation
// inputs, and which wake-ups of the loop ask for a frame.
#include <gtest/gtest.h>

#include <optional>

#include "ui/gamepad_mapping.h"
#include "window/gamepad_poll.h"

namespace qm {
namespace {

using B = GamepadState::Button;
using A = GamepadState::Axis;

GamepadState at_rest() {
    GamepadState pad;
    pad.axes[A::left_trigger] = -1.0f;
    pad.axes[A::right_trigger] = -1.0f;
    return pad;
}

TEST(GamepadMapping, EachControlIsOneNavigationInput) {
    struct Button {
        B button;
        std::size_t input;
    };
    const Button buttons[] = {
        {B::a, ImGuiNavInput_Activate},
        {B::b, ImGuiNavInput_Cancel},
        {B::x, ImGuiNavInput_Menu},
        {B::y, ImGuiNavInput_Input},
        {B::left_bumper, ImGuiNavInput_FocusPrev},
        {B::right_bumper, ImGuiNavInput_FocusNext},
        {B::dpad_left, ImGuiNavInput_DpadLeft},
        {B::dpad_right, ImGuiNavInput_DpadRight},
        {B::dpad_up, ImGuiNavInput_DpadUp},
        {B::dpad_down, ImGuiNavInput_DpadDown},
        {B::start, menu_button_input},
    };
    EXPECT_EQ(nav_inputs(at_rest()), NavInputArray{});
    for (const Button& b : buttons) {
        GamepadState pad = at_rest();
        pad.buttons[b.button] = 1;
        NavInputArray expected{};
        expected[b.input] = 1.0f;
        EXPECT_EQ(nav_inputs(pad), expected) << b.button;
    }
    // Back, the guide button and the thumb buttons mean nothing here.
    GamepadState other = at_rest();
    for (const B b : {B::back, B::guide, B::left_thumb, B::right_thumb}) other.buttons[b] = 1;
    EXPECT_EQ(nav_inputs(other), NavInputArray{});
}

TEST(GamepadMapping, SticksAndTriggersCountPastHalfWay) {
    struct Case {
        A axis;
        float value;
        ImGuiNavInput input;  // ImGuiNavInput_COUNT: none
    };
    const Case cases[] = {
        {A::left_x, -0.6f, ImGuiNavInput_LStickLeft},
        {A::left_x, 0.6f, ImGuiNavInput_LStickRight},
        {A::left_y, -0.6f, ImGuiNavInput_LStickUp},
        {A::left_y, 0.6f, ImGuiNavInput_LStickDown},
        {A::left_x, 0.4f, ImGuiNavInput_COUNT},
        {A::left_y, -0.45f, ImGuiNavInput_COUNT},
        {A::right_x, 1.0f, ImGuiNavInput_COUNT},
        {A::right_y, -1.0f, ImGuiNavInput_COUNT},
        {A::left_trigger, 0.2f, ImGuiNavInput_TweakSlow},
        {A::right_trigger, 1.0f, ImGuiNavInput_TweakFast},
        {A::right_trigger, -0.2f, ImGuiNavInput_COUNT},
    };
    for (const Case& c : cases) {
        GamepadState pad = at_rest();
        pad.axes[c.axis] = c.value;
        NavInputArray expected{};
        if (c.input != ImGuiNavInput_COUNT) expected[c.input] = 1.0f;
        EXPECT_EQ(nav_inputs(pad), expected) << c.axis << " at " << c.value;
    }
}

TEST(GamepadMapping, TwoGamepadsActAsOne) {
    GamepadState first = at_rest();
    first.buttons[B::a] = 1;
    GamepadState second = at_rest();
    second.buttons[B::dpad_down] = 1;
    NavInputArray both = nav_inputs(first);
    add_nav_inputs(both, nav_inputs(second));
    EXPECT_EQ(both[ImGuiNavInput_Activate], 1.0f);
    EXPECT_EQ(both[ImGuiNavInput_DpadDown], 1.0f);
    add_nav_inputs(both, nav_inputs(at_rest()));
    EXPECT_EQ(both[ImGuiNavInput_Activate], 1.0f);
}

// The loop's decision at each wake-up: a gamepad at rest asks for no frame, however often
// the loop wakes to read it; a press, a release and a gamepad coming or going do.
TEST(GamepadPoll, WakeUpsWithAStillGamepadAskForNoFrame) {
    GamepadPoll poll;
    EXPECT_EQ(gamepads_read(poll, std::nullopt), GamepadWake::nothing);  // none, as ever

    const NavInputArray still = nav_inputs(at_rest());
    EXPECT_EQ(gamepads_read(poll, still), GamepadWake::changed);  // connected
    for (int wake = 0; wake < 300; ++wake) {
        ASSERT_EQ(gamepads_read(poll, still), GamepadWake::nothing) << wake;
    }

    // A stick that drifts short of half-way is still at rest.
    GamepadState drifting = at_rest();
    drifting.axes[A::left_x] = 0.3f;
    drifting.axes[A::right_y] = -0.9f;
    EXPECT_EQ(gamepads_read(poll, nav_inputs(drifting)), GamepadWake::nothing);

    GamepadState pressed = at_rest();
    pressed.buttons[B::dpad_down] = 1;
    EXPECT_EQ(gamepads_read(poll, nav_inputs(pressed)), GamepadWake::changed);
    EXPECT_EQ(gamepads_read(poll, nav_inputs(pressed)), GamepadWake::held);  // ImGui repeats it
    EXPECT_EQ(gamepads_read(poll, still), GamepadWake::changed);             // let go
    EXPECT_EQ(gamepads_read(poll, still), GamepadWake::nothing);

    EXPECT_EQ(gamepads_read(poll, std::nullopt), GamepadWake::changed);  // unplugged
    EXPECT_EQ(gamepads_read(poll, std::nullopt), GamepadWake::nothing);
}

// A wake-up that its poll's timer ended builds no frame; one that came early (an event,
// another thread) or when the caret is due does, and every wake-up without a gamepad does.
TEST(GamepadPoll, OnlyTheEndOfAPollBuildsNoFrame) {
    struct Case {
        std::optional<double> poll;
        double slept;
        std::optional<double> caret;
        bool frame;
        bool quiet_moves = false;  // every event of the sleep a pointer move needing no frame
    };
    const double poll = gamepad_poll_seconds;
    const double still = gamepad_still_poll_seconds;
    const Case cases[] = {
        {poll, poll, std::nullopt, false},
        {poll, poll + 0.5, std::nullopt, false},  // a slow machine's poll
        {poll, poll, 0.4, false},                 // the caret is due later
        {poll, poll * 0.5, std::nullopt, true},   // woken by something else
        {poll, 0.01, 0.01, true},                 // the caret is due
        {poll, poll, poll, true},
        {still, still, std::nullopt, false},  // the slower poll of a still gamepad
        {still, poll, std::nullopt, true},    // a still gamepad's poll ended early
        {std::nullopt, 0.4, std::nullopt, true},
        {std::nullopt, 0.4, 0.4, true},
        {std::nullopt, 0.01, std::nullopt, false, true},
        {std::nullopt, 0.01, 0.4, false, true},
        {std::nullopt, 0.4, 0.4, true, true},  // the caret is due all the same
        {poll, poll * 0.5, std::nullopt, false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wake_wants_frame(c.poll, c.slept, c.caret, c.quiet_moves), c.frame)
            << c.poll.value_or(-1) << " " << c.slept << " " << c.caret.value_or(-1) << " "
            << c.quiet_moves;
    }
}

TEST(GamepadPoll, TheLoopSleepsUntilAnEventWithoutAGamepad) {
    EXPECT_EQ(sleep_limit(std::nullopt, std::nullopt), std::nullopt);
    EXPECT_EQ(sleep_limit(0.4, std::nullopt), 0.4);
    EXPECT_EQ(sleep_limit(std::nullopt, gamepad_poll_seconds), gamepad_poll_seconds);
    EXPECT_EQ(sleep_limit(0.4, gamepad_poll_seconds), gamepad_poll_seconds);
    EXPECT_EQ(sleep_limit(0.01, gamepad_poll_seconds), 0.01);
    EXPECT_NEAR(gamepad_poll_seconds, 1.0 / 30.0, 1e-9);
}

// 30 readings a second, 15 once the gamepad has been still for two seconds, 30 again from
// its next change; a held control keeps the quick pace (ImGui repeats it).
TEST(GamepadPoll, AStillGamepadIsReadHalfAsOften) {
    GamepadPoll poll;
    EXPECT_EQ(poll_seconds(poll), std::nullopt);
    const NavInputArray still = nav_inputs(at_rest());
    gamepads_read(poll, still);
    EXPECT_EQ(poll_seconds(poll), gamepad_poll_seconds);
    for (int reading = 1; reading < readings_until_still; ++reading) gamepads_read(poll, still);
    EXPECT_EQ(poll_seconds(poll), gamepad_poll_seconds);
    gamepads_read(poll, still);
    EXPECT_EQ(poll_seconds(poll), gamepad_still_poll_seconds);
    EXPECT_NEAR(gamepad_still_poll_seconds, 1.0 / 15.0, 1e-9);

    GamepadState pressed = at_rest();
    pressed.buttons[B::a] = 1;
    for (int reading = 0; reading < readings_until_still * 2; ++reading) {
        gamepads_read(poll, nav_inputs(pressed));
        ASSERT_EQ(poll_seconds(poll), gamepad_poll_seconds) << reading;
    }
    gamepads_read(poll, still);
    EXPECT_EQ(poll_seconds(poll), gamepad_poll_seconds);
    gamepads_read(poll, std::nullopt);  // unplugged
    EXPECT_EQ(poll_seconds(poll), std::nullopt);
}

}  // namespace
}  // namespace qm
