#include "window/event_loop.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <utility>

#include "app/load.h"
#include "app/work.h"
#include "core/paths.h"
#include "desktop/fonts.h"
#include "os/stop.h"
#include "ui/controller.h"
#include "ui/frame.h"
#include "ui/gamepad_mapping.h"
#include "ui/menu.h"
#include "ui/text_size.h"
#include "window/open_window.h"

namespace qm {
namespace {

// GamepadState counts the controls as GLFW does.
static_assert(GLFW_GAMEPAD_BUTTON_A == GamepadState::a &&
              GLFW_GAMEPAD_BUTTON_Y == GamepadState::y &&
              GLFW_GAMEPAD_BUTTON_LEFT_BUMPER == GamepadState::left_bumper &&
              GLFW_GAMEPAD_BUTTON_START == GamepadState::start &&
              GLFW_GAMEPAD_BUTTON_DPAD_UP == GamepadState::dpad_up &&
              GLFW_GAMEPAD_BUTTON_DPAD_LEFT == GamepadState::dpad_left &&
              GLFW_GAMEPAD_BUTTON_LAST + 1 == GamepadState::button_count &&
              GLFW_GAMEPAD_AXIS_LEFT_Y == GamepadState::left_y &&
              GLFW_GAMEPAD_AXIS_LEFT_TRIGGER == GamepadState::left_trigger &&
              GLFW_GAMEPAD_AXIS_LAST + 1 == GamepadState::axis_count);

WindowLoop& loop_of(GLFWwindow* window) {
    return *static_cast<WindowLoop*>(glfwGetWindowUserPointer(window));
}
FramePacer& pacer_of(GLFWwindow* window) {
    return loop_of(window).pacer;
}

// The controls of every connected gamepad as one, by GLFW's gamepad mappings; nothing when
// none is connected. A stand-in file reads as one more (diagnostics/stand_in_gamepad.h).
std::optional<NavInputArray> read_gamepads(StandInGamepad& stand_in) {
    std::optional<NavInputArray> all;
    const auto add = [&all](const GLFWgamepadstate& state) {
        GamepadState pad;
        std::copy(std::begin(state.buttons), std::end(state.buttons), pad.buttons.begin());
        std::copy(std::begin(state.axes), std::end(state.axes), pad.axes.begin());
        if (!all) all.emplace();
        add_nav_inputs(*all, nav_inputs(pad));
    };
    GLFWgamepadstate state;
    if (read_stand_in_gamepad(stand_in, state)) add(state);
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        if (glfwGetGamepadState(joystick, &state)) add(state);
    }
    return all;
}

// ImGui 1.86's GLFW back end reads raw joystick button numbers while gamepad navigation is
// on, so it runs with it off; the controls read through GLFW's mappings go in after it.
void new_frame_with_gamepads(const GamepadPoll& gamepads) {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplGlfw_NewFrame();
    ui::set_gamepad_connected(gamepads.last.has_value());
    if (gamepads.last) {
        std::copy_n(gamepads.last->begin(), ImGuiNavInput_COUNT, io.NavInputs);
    }
    ui::set_menu_button(gamepads.last && (*gamepads.last)[menu_button_input] > 0.0f);
    new_frame();
}

// Lays out one frame: the frame function and ImGui's draw lists, no pixels yet.
void build_frame(WindowLoop& loop, AppState& state) {
    loop.renderer.new_frame();
    new_frame_with_gamepads(loop.gamepads);
    run_frame(state);
    ImGui::Render();
    log_frame_built(loop.frame_log);
}

// Renders the whole built frame and shows it.
void draw_frame(WindowLoop& loop) {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(loop.window, &width, &height);
    glViewport(0, 0, width, height);
    // sRGB (12, 12, 12) at alpha 180/255, premultiplied.
    const float alpha = 180.0f / 255.0f;
    const float grey = 12.0f / 255.0f * alpha;
    glClearColor(grey, grey, grey, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    loop.renderer.render(ImGui::GetDrawData());
    glfwSwapBuffers(loop.window);
}

// Sleeps in the window system until something happens, the caret blinks, another thread
// posts an empty event or, while a gamepad is connected, its next reading is due. A reading
// that ends the sleep builds no frame by itself: only a control that changed or is held does.
// While work runs, its progress is looked at in the same way: a frame is built when a change
// that woke nothing is due (app/work.h).
void wait_for_events(WindowLoop& loop, const AppState& state) {
    const FramePacer& pacer = loop.pacer;
    log_going_to_sleep(loop.frame_log, {pacer.events, pacer.built, pacer.drawn});
    const double from = glfwGetTime();
    // The caret's animation time is the last built frame's, so its change is counted from there.
    std::optional<double> caret = caret_wait_seconds();
    if (caret) caret = std::max(loop.last_built + *caret - from, 0.0);
    std::optional<double> poll = poll_seconds(loop.gamepads);
    if (const std::optional<double> work = seconds_to_progress_check(state)) {
        poll = poll ? std::min(*poll, *work) : *work;
    }
    const std::uint64_t events = pacer.events;
    const std::uint64_t quiet = pacer.quiet_moves;
    if (const std::optional<double> limit = sleep_limit(caret, poll)) {
        glfwWaitEventsTimeout(*limit);
    } else {
        glfwWaitEvents();
    }
    const bool only_quiet =
        pacer.events != events && pacer.events - events == pacer.quiet_moves - quiet;
    if (loop.work_woke.exchange(false) ||
        wake_wants_frame(poll, glfwGetTime() - from, caret, only_quiet) || progress_due(state)) {
        woke_up(loop.pacer);
    }
}

// A reading after every wake-up: a control that changed counts as input, one held down asks
// for one more frame.
void poll_gamepads(WindowLoop& loop) {
    switch (gamepads_read(loop.gamepads, read_gamepads(loop.stand_in))) {
        case GamepadWake::changed:
            input_arrived(loop.pacer);
            break;
        case GamepadWake::held:
            woke_up(loop.pacer);  // ImGui repeats a held direction in it
            break;
        case GamepadWake::nothing:
            break;
    }
}

// Ctrl with "+" (or "=", the key "+" shares on many layouts) or "−": a text size larger or
// smaller. The key's name follows the keyboard's layout; the keypad's keys count too.
int text_size_step(int key, int scancode) {
    if (key == GLFW_KEY_KP_ADD) return 1;
    if (key == GLFW_KEY_KP_SUBTRACT) return -1;
    const char* name = glfwGetKeyName(key, scancode);
    if (name == nullptr) return 0;
    const std::string_view typed(name);
    if (typed == "+" || typed == "=") return 1;
    if (typed == "-") return -1;
    return 0;
}

// The atlas is on the GPU once the first frame is drawn; its pixels are no longer needed
// here. What it is built from stays, for when it grows.
void show_window(WindowLoop& loop) {
    glfwShowWindow(loop.window);
    ImGui::GetIO().Fonts->ClearTexData();
}

// Text the fonts had no glyphs for: the atlas grows (desktop/fonts.h) and goes to the GPU
// again; the frame built with the old one is not drawn, but built again.
bool fonts_grew(WindowLoop& loop) {
    if (!grow_fonts()) return false;
    loop.renderer.reload_fonts();
    ImGui::GetIO().Fonts->ClearTexData();
    screen_lost(loop.pacer);
    return true;
}

}  // namespace

// What only moves the picture asks for frames; what may spoil the pixels on screen also asks
// for a new drawing.
void watch_events(WindowLoop& loop) {
    GLFWwindow* window = loop.window;
    glfwSetWindowUserPointer(window, &loop);
    glfwSetCursorPosCallback(window, [](GLFWwindow* w, double x, double y) {
        WindowLoop& loop = loop_of(w);
        const bool down = ImGui::IsAnyMouseDown();
        if (move_needs_frame(loop.hover, x, y, down)) {
            pointer_moved(loop.pacer, down);
        } else {
            pointer_stayed(loop.pacer);
        }
    });
    glfwSetMouseButtonCallback(window,
                               [](GLFWwindow* w, int, int, int) { input_arrived(pacer_of(w)); });
    glfwSetScrollCallback(window,
                          [](GLFWwindow* w, double, double) { input_arrived(pacer_of(w)); });
    glfwSetKeyCallback(window, [](GLFWwindow* w, int key, int scancode, int action, int mods) {
        if (action != GLFW_RELEASE && (mods & GLFW_MOD_CONTROL) != 0) {
            if (const int steps = text_size_step(key, scancode)) ui::step_text_size(steps);
        }
        input_arrived(pacer_of(w));
    });
    glfwSetCharCallback(window, [](GLFWwindow* w, unsigned int) { input_arrived(pacer_of(w)); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow* w, int) { input_arrived(pacer_of(w)); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow* w, int) { input_arrived(pacer_of(w)); });
    glfwSetDropCallback(window, [](GLFWwindow* w, int count, const char** paths) {
        WindowLoop& loop = loop_of(w);
        for (int i = 0; i < count; ++i) loop.dropped.push_back(path_from_text(paths[i]));
        input_arrived(loop.pacer);
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow* w) { screen_lost(pacer_of(w)); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow* w, int, int) { screen_lost(pacer_of(w)); });
    glfwSetFramebufferSizeCallback(window,
                                   [](GLFWwindow* w, int, int) { screen_lost(pacer_of(w)); });
    glfwSetWindowContentScaleCallback(
        window, [](GLFWwindow* w, float, float) { screen_lost(pacer_of(w)); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow* w, int minimised) {
        WindowLoop& loop = loop_of(w);
        loop.iconified = minimised == GLFW_TRUE;
        screen_lost(loop.pacer);
    });
    // A gamepad came or went. The callback names no window: the loop's is the one whose
    // context is current on this thread, where GLFW calls it.
    glfwSetJoystickCallback([](int, int) {
        if (GLFWwindow* w = glfwGetCurrentContext()) input_arrived(pacer_of(w));
    });
}

void wake_from_work(WindowLoop& loop) {
    loop.work_woke.store(true);
    glfwPostEmptyEvent();
}

void run_event_loop(WindowLoop& loop, AppState& state) {
    screen_lost(loop.pacer);  // the first frame
    bool shown = false;
    loop.gamepads.last = read_gamepads(loop.stand_in);
    // A stop request (logout, the terminal closed, Ctrl-C) ends the loop as closing does.
    const auto closing = [&loop] {
        return glfwWindowShouldClose(loop.window) || os::stop_requested();
    };
    while (!closing()) {
        if (wants_frame(loop.pacer)) {
            glfwPollEvents();
        } else {
            wait_for_events(loop, state);
        }
        poll_gamepads(loop);
        if (closing()) break;
        if (!loop.dropped.empty()) {
            const std::vector<std::filesystem::path> paths = std::exchange(loop.dropped, {});
            open_dropped_files(state, paths);
        }
        // A text size chosen in the last frame (the menu, Ctrl + / Ctrl −) draws from this one.
        if (const std::optional<float> size = ui::take_text_size_change()) {
            apply_text_size(loop, *size);
        }
        if (!wants_frame(loop.pacer)) continue;
        if (loop.iconified) {
            window_hidden(loop.pacer);
            continue;
        }
        build_frame(loop, state);
        loop.last_built = glfwGetTime();
        loop.hover = hover_spot(read_frame_hover());
        if (fonts_grew(loop)) continue;
        if (frame_built(loop.pacer, picture_hash(*ImGui::GetDrawData()), ImGui::GetMouseCursor())) {
            draw_frame(loop);
            log_frame_drawn(loop.frame_log);
        }
        if (!shown) show_window(loop);
        shown = true;
        // "Quit Quillmere" in the menu: as the window's close button.
        if (ui::quit_requested()) glfwSetWindowShouldClose(loop.window, GLFW_TRUE);
    }
}

}  // namespace qm
