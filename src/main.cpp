// Start-up: options, icon, the window, fonts, the application state and the event loop.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "core/locations.h"
#include "core/paths.h"
#include "desktop/args.h"
#include "desktop/environment.h"
#include "desktop/fonts.h"
#include "desktop/renderer.h"
#include "desktop/start_messages.h"
#include "desktop/system_environment.h"
#include "ui/controller.h"
#include "ui/frame.h"
#include "ui/frame_skip.h"
#include "ui/frame_times.h"
#include "ui/gamepad_mapping.h"
#include "ui/gamepad_poll.h"
#include "ui/metrics.h"
#include "ui/stand_in_gamepad.h"
#include "ui/style.h"
#include "ui/widget_dump.h"
#include "ui/window_fit.h"
#include "ui/window_icon.h"

namespace {

constexpr const char* window_title = "Quillmere: safe, non-destructive";
constexpr int window_width = 1150;  // points, times the --ui-scale
constexpr int window_height = 780;
constexpr float font_points = 14.0f;

// GamepadState counts the controls as GLFW does.
static_assert(GLFW_GAMEPAD_BUTTON_A == qm::GamepadState::a &&
              GLFW_GAMEPAD_BUTTON_Y == qm::GamepadState::y &&
              GLFW_GAMEPAD_BUTTON_LEFT_BUMPER == qm::GamepadState::left_bumper &&
              GLFW_GAMEPAD_BUTTON_DPAD_UP == qm::GamepadState::dpad_up &&
              GLFW_GAMEPAD_BUTTON_DPAD_LEFT == qm::GamepadState::dpad_left &&
              GLFW_GAMEPAD_BUTTON_LAST + 1 == qm::GamepadState::button_count &&
              GLFW_GAMEPAD_AXIS_LEFT_Y == qm::GamepadState::left_y &&
              GLFW_GAMEPAD_AXIS_LEFT_TRIGGER == qm::GamepadState::left_trigger &&
              GLFW_GAMEPAD_AXIS_LAST + 1 == qm::GamepadState::axis_count);

qm::FramePacer pacer;
// Set by the work's thread before it posts its empty event: with a gamepad connected, a
// wake-up near a poll's end would otherwise pass for the poll and build no frame.
std::atomic<bool> work_woke{false};

void wake_from_work() {
    work_woke.store(true);
    glfwPostEmptyEvent();
}
bool iconified = false;   // kept from the callback: asking the window system costs a round trip
double last_built = 0.0;  // glfwGetTime() when the last frame was built
std::vector<std::filesystem::path> dropped;
qm::Renderer renderer;

// GLFW's reports: kept until the window is up (they go into the message that says why it
// cannot open), printed after that.
std::string last_glfw_error;
bool window_is_up = false;
void glfw_error(int, const char* text) {
    last_glfw_error = text ? text : "";
    // Windows' texts end in ". ": the messages below add their own full stop.
    while (!last_glfw_error.empty() &&
           (last_glfw_error.back() == '.' ||
            std::isspace(static_cast<unsigned char>(last_glfw_error.back())))) {
        last_glfw_error.pop_back();
    }
    if (window_is_up) std::fprintf(stderr, "%s\n", last_glfw_error.c_str());
}

// ImGui's own callbacks (installed after these) chain to them. What only moves the picture
// asks for frames; what may spoil the pixels on screen also asks for a new drawing.
void watch_events(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) {
        qm::pointer_moved(pacer, ImGui::IsAnyMouseDown());
    });
    glfwSetMouseButtonCallback(window,
                               [](GLFWwindow*, int, int, int) { qm::input_arrived(pacer); });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { qm::input_arrived(pacer); });
    glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { qm::input_arrived(pacer); });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned int) { qm::input_arrived(pacer); });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { qm::input_arrived(pacer); });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { qm::input_arrived(pacer); });
    glfwSetDropCallback(window, [](GLFWwindow*, int count, const char** paths) {
        for (int i = 0; i < count; ++i) dropped.push_back(qm::path_from_text(paths[i]));
        qm::input_arrived(pacer);
    });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { qm::screen_lost(pacer); });
    glfwSetWindowSizeCallback(window, [](GLFWwindow*, int, int) { qm::screen_lost(pacer); });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow*, int, int) { qm::screen_lost(pacer); });
    glfwSetWindowContentScaleCallback(window,
                                      [](GLFWwindow*, float, float) { qm::screen_lost(pacer); });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow*, int minimised) {
        iconified = minimised == GLFW_TRUE;
        qm::screen_lost(pacer);
    });
    glfwSetJoystickCallback([](int, int) { qm::input_arrived(pacer); });  // a gamepad came or went
}

// The controls of every connected gamepad as one, by GLFW's gamepad mappings; nothing when
// none is connected. QUILLMERE_TEST_GAMEPAD stands in for one (ui/stand_in_gamepad.h).
std::optional<qm::NavInputArray> read_gamepads() {
    std::optional<qm::NavInputArray> all = qm::stand_in_gamepad();
    for (int joystick = GLFW_JOYSTICK_1; joystick <= GLFW_JOYSTICK_LAST; ++joystick) {
        GLFWgamepadstate state;
        if (!glfwGetGamepadState(joystick, &state)) continue;
        qm::GamepadState pad;
        std::copy(std::begin(state.buttons), std::end(state.buttons), pad.buttons.begin());
        std::copy(std::begin(state.axes), std::end(state.axes), pad.axes.begin());
        if (!all) all.emplace();
        qm::add_nav_inputs(*all, qm::nav_inputs(pad));
    }
    return all;
}

qm::GamepadPoll gamepads;

// ImGui 1.86's GLFW back end reads raw joystick button numbers while gamepad navigation is
// on, so it runs with it off; the controls read through GLFW's mappings go in after it.
void new_frame_with_gamepads() {
    ImGuiIO& io = ImGui::GetIO();
    io.ConfigFlags &= ~ImGuiConfigFlags_NavEnableGamepad;
    ImGui_ImplGlfw_NewFrame();
    qm::ui::set_gamepad_connected(gamepads.last.has_value());
    if (gamepads.last) std::copy(gamepads.last->begin(), gamepads.last->end(), io.NavInputs);
    qm::new_frame();
}

float monitor_content_scale() {
    float x = 1.0f;
    float y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

// A screen smaller than the window (1366 × 768, a Steam Deck's 1280 × 800 with a panel)
// gets a smaller window, inside the work area with its frame, rather than one that reaches
// under the task bar.
void fit_to_work_area(GLFWwindow* window) {
    qm::ScreenRect work;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &work.x, &work.y, &work.width, &work.height);
    }
    qm::FrameMargins frame;
    glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    const qm::ScreenRect fitted = qm::fit_window(width, height, work, frame);
    if (fitted.width != width || fitted.height != height) {
        glfwSetWindowSize(window, fitted.width, fitted.height);
    }
    if (work.width > 0) glfwSetWindowPos(window, fitted.x, fitted.y);
}

// A larger --ui-scale asks for a window as much larger; on a Steam Deck's screen that is all of
// it.
GLFWwindow* open_window(const qm::IconImage& icon, float ui_scale) {
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown with its first frame, not blank before
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Quillmere");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "quillmere");
    GLFWwindow* window = glfwCreateWindow(static_cast<int>(window_width * ui_scale),
                                          static_cast<int>(window_height * ui_scale), window_title,
                                          nullptr, nullptr);
    if (!window) return nullptr;
    fit_to_work_area(window);
    GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
    glfwSetWindowIcon(window, 1, &image);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    return window;
}

// Sizes are in points: the content scale turns them into window units. Where the window
// system already scales (framebuffer larger than the window), only the font is sharpened.
// The message when nothing can draw on the window's OpenGL context.
qm::Status set_up_imgui(GLFWwindow* window, float content_scale, float ui_scale) {
    int window_w = 0;
    int framebuffer_w = 0;
    int unused = 0;
    glfwGetWindowSize(window, &window_w, &unused);
    glfwGetFramebufferSize(window, &framebuffer_w, &unused);
    const float framebuffer_scale =
        window_w > 0 && framebuffer_w > 0 ? static_cast<float>(framebuffer_w) / window_w : 1.0f;

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    qm::ui::set_up_style(content_scale / framebuffer_scale * ui_scale);
    qm::load_fonts(font_points * content_scale * ui_scale);
    io.FontGlobalScale = 1.0f / framebuffer_scale;

    qm::install_widget_dump_if_requested();  // test-only: widget rectangles on stderr
    watch_events(window);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    qm::Result<qm::Renderer> started = qm::start_renderer();
    if (!started) return qm::fail(started.error());
    renderer = std::move(*started);
    if (!renderer.notice.empty()) std::fprintf(stderr, "%s\n", renderer.notice.c_str());
    return qm::success();
}

void shut_down_imgui() {
    if (renderer.shutdown) renderer.shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

// Lays out one frame: the frame function and ImGui's draw lists, no pixels yet.
void build_frame(qm::AppState& state) {
    renderer.new_frame();
    new_frame_with_gamepads();
    qm::run_frame(state);
    ImGui::Render();
    qm::report_frame_time();
}

// Renders the whole built frame and shows it.
void draw_frame(GLFWwindow* window) {
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    // sRGB (12, 12, 12) at alpha 180/255, premultiplied.
    const float alpha = 180.0f / 255.0f;
    const float grey = 12.0f / 255.0f * alpha;
    glClearColor(grey, grey, grey, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    renderer.render(ImGui::GetDrawData());
    glfwSwapBuffers(window);
}

// Sleeps in the window system until something happens, the caret blinks, another thread
// posts an empty event or, while a gamepad is connected, its next reading is due. A reading
// that ends the sleep builds no frame by itself: only a control that changed or is held does.
void wait_for_events() {
    qm::report_frame_counts(pacer);
    const double from = glfwGetTime();
    // The caret's animation time is the last built frame's, so its change is counted from there.
    std::optional<double> caret = qm::caret_wait_seconds();
    if (caret) caret = std::max(last_built + *caret - from, 0.0);
    const std::optional<double> limit = qm::sleep_limit(caret, gamepads.last.has_value());
    if (limit) {
        glfwWaitEventsTimeout(*limit);
    } else {
        glfwWaitEvents();
    }
    if (work_woke.exchange(false) ||
        qm::wake_wants_frame(gamepads.last.has_value(), glfwGetTime() - from, caret)) {
        qm::woke_up(pacer);
    }
}

// Builds frames after each event until the picture settles; only a changed picture, or one
// the window system lost, is rendered and swapped (ui/frame_skip.h).
void run_event_loop(GLFWwindow* window, qm::AppState& state) {
    qm::screen_lost(pacer);  // the first frame
    bool shown = false;
    gamepads.last = read_gamepads();
    while (!glfwWindowShouldClose(window)) {
        if (qm::wants_frame(pacer)) {
            glfwPollEvents();
        } else {
            wait_for_events();
        }
        switch (qm::gamepads_read(gamepads, read_gamepads())) {
            case qm::GamepadWake::changed:
                qm::input_arrived(pacer);
                break;
            case qm::GamepadWake::held:
                qm::woke_up(pacer);  // one frame, in which ImGui repeats a held direction
                break;
            case qm::GamepadWake::nothing:
                break;
        }
        if (glfwWindowShouldClose(window)) break;
        if (!dropped.empty()) {
            const std::vector<std::filesystem::path> paths = std::move(dropped);
            dropped.clear();
            qm::open_dropped_files(state, paths);
        }
        if (!qm::wants_frame(pacer)) continue;
        if (iconified) {
            qm::window_hidden(pacer);
            continue;
        }
        build_frame(state);
        last_built = glfwGetTime();
        // Text the fonts had no glyphs for: the atlas grows, and the frame is built again.
        if (qm::grow_fonts()) {
            renderer.reload_fonts();
            ImGui::GetIO().Fonts->ClearTexData();  // on the GPU now
            qm::screen_lost(pacer);
            continue;
        }
        if (qm::frame_built(pacer, qm::picture_hash(*ImGui::GetDrawData()),
                            ImGui::GetMouseCursor())) {
            draw_frame(window);
        }
        if (!shown) {
            glfwShowWindow(window);
            // The atlas is on the GPU now; its pixels are no longer needed here. What it is
            // built from stays, for when it grows (desktop/fonts.h).
            ImGui::GetIO().Fonts->ClearTexData();
            shown = true;
        }
    }
}

}  // namespace

// Start-up that never fails silently: every way out before the window is up says why.
int main(int argc, char** argv) {
    const std::vector<std::string> args = qm::program_arguments(argc, argv);
    const qm::StartupOptions options = qm::parse_command_line(
        args, qm::environment_variable, [] { return qm::default_save_folder(); });
    if (options.show_help) {
        qm::print_text(qm::help_text());
        return 0;
    }
    if (options.show_version) {
        qm::print_text(qm::version_text());
        return 0;
    }
    if (options.print_save_folder) {
        std::printf("%s\n", qm::path_text(qm::default_save_folder()).c_str());
        return 0;
    }
    if (const auto message = qm::missing_display_message(qm::environment_variable)) {
        qm::show_start_failure(*message);
        return 1;
    }
    const std::optional<qm::IconImage> icon = qm::decode_window_icon();
    if (!icon) {
        qm::show_start_failure("icon png");
        return 1;
    }
    glfwSetErrorCallback(glfw_error);
    if (!glfwInit()) {
        qm::show_start_failure("Quillmere could not open a window: " + last_glfw_error + ".");
        return 1;
    }
    const float content_scale = monitor_content_scale();
    GLFWwindow* window = open_window(*icon, options.ui_scale);
    if (!window) {
        qm::show_start_failure("Quillmere needs OpenGL 2.1 or newer and could not get it: " +
                               last_glfw_error + ". Updating the graphics driver usually helps.");
        glfwTerminate();
        return 1;
    }
    if (const qm::Status drawing = set_up_imgui(window, content_scale, options.ui_scale);
        !drawing) {
        qm::show_start_failure(drawing.error());
        shut_down_imgui();
        glfwDestroyWindow(window);
        glfwTerminate();
        return 1;
    }
    window_is_up = true;
    qm::Environment env = qm::system_environment(options.under_steam);
    if (options.game_folder) {
        env.find_game_folder = [folder = *options.game_folder] { return std::optional(folder); };
    }
    // Long work runs on a thread of its own, which wakes the loop when its progress changes
    // and when it ends; every wake-up builds a frame (ui/frame_skip.h). Test-only: with
    // QUILLMERE_WORK_INLINE set, the work runs on the window's thread, as it did before it had
    // a thread of its own (scripts/measure_freeze.sh compares the two).
    if (std::getenv("QUILLMERE_WORK_INLINE") == nullptr) env.wake_from_work = wake_from_work;
    qm::AppState state = qm::make_initial_state(options.save_folder, options.backup_dir, env);
    if (options.save_file) {
        // Relative to the folder the program was started in; the loaded save's folder is shown.
        std::error_code error;
        const std::filesystem::path file = std::filesystem::absolute(*options.save_file, error);
        qm::open_save_path(state, error ? *options.save_file : file);
    }

    run_event_loop(window, state);
    // Work still running ends before the program does, out of sight: a write finishes its
    // rename and lets go of its lock. Its outcome is not shown, and nothing new starts.
    glfwHideWindow(window);
    qm::end_work(state);

    shut_down_imgui();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
