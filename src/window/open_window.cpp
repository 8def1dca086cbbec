#include "window/open_window.h"

#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>

#include <cctype>
#include <cstdio>
#include <string>
#include <utility>

#include "desktop/fonts.h"
#include "diagnostics/widget_dump.h"
#include "ui/style.h"
#include "window/window_fit.h"

namespace qm {
namespace {

constexpr const char* window_title = "Quillmere: safe, non-destructive";
constexpr int window_width = 1150;  // points, times the --ui-scale
constexpr int window_height = 780;
constexpr float font_points = 14.0f;

// A GLFW report without its closing full stop: Windows' texts end in ". ", and the messages
// add their own.
std::string without_full_stop(const char* text) {
    std::string trimmed = text ? text : "";
    while (!trimmed.empty() &&
           (trimmed.back() == '.' || std::isspace(static_cast<unsigned char>(trimmed.back())))) {
        trimmed.pop_back();
    }
    return trimmed;
}

// GLFW's last report on this thread, for the message that says why the window cannot open.
std::string last_glfw_error() {
    const char* text = nullptr;
    glfwGetError(&text);
    return without_full_stop(text);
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
    ScreenRect work;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) {
        glfwGetMonitorWorkarea(monitor, &work.x, &work.y, &work.width, &work.height);
    }
    FrameMargins frame;
    glfwGetWindowFrameSize(window, &frame.left, &frame.top, &frame.right, &frame.bottom);
    int width = 0;
    int height = 0;
    glfwGetWindowSize(window, &width, &height);
    const ScreenRect fitted = fit_window(width, height, work, frame);
    if (fitted.width != width || fitted.height != height) {
        glfwSetWindowSize(window, fitted.width, fitted.height);
    }
    if (work.width > 0) glfwSetWindowPos(window, fitted.x, fitted.y);
}

GLFWwindow* create_window(const IconImage& icon, float ui_scale) {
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
Status set_up_imgui(WindowLoop& loop, float content_scale, float ui_scale, bool widget_dump) {
    int window_w = 0;
    int framebuffer_w = 0;
    int unused = 0;
    glfwGetWindowSize(loop.window, &window_w, &unused);
    glfwGetFramebufferSize(loop.window, &framebuffer_w, &unused);
    const float framebuffer_scale =
        window_w > 0 && framebuffer_w > 0 ? static_cast<float>(framebuffer_w) / window_w : 1.0f;

    ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    ui::set_up_style(content_scale / framebuffer_scale * ui_scale);
    load_fonts(font_points * content_scale * ui_scale);
    io.FontGlobalScale = 1.0f / framebuffer_scale;

    if (widget_dump) install_widget_dump();
    watch_events(loop);
    ImGui_ImplGlfw_InitForOpenGL(loop.window, true);
    Result<Renderer> started = start_renderer();
    if (!started) return fail(started.error());
    loop.renderer = std::move(*started);
    if (!loop.renderer.notice.empty()) std::fprintf(stderr, "%s\n", loop.renderer.notice.c_str());
    return success();
}

// The back end is set up whenever the context is: the renderer is the only step after them
// that may fail.
void shut_down_imgui(WindowLoop& loop) {
    if (ImGui::GetCurrentContext() == nullptr) return;
    if (loop.renderer.shutdown) loop.renderer.shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
}

}  // namespace

Status open_window(WindowLoop& loop, const IconImage& icon, float ui_scale, bool widget_dump) {
    if (!glfwInit()) return fail("Quillmere could not open a window: " + last_glfw_error() + ".");
    const float content_scale = monitor_content_scale();
    loop.window = create_window(icon, ui_scale);
    if (!loop.window) {
        return fail("Quillmere needs OpenGL 2.1 or newer and could not get it: " +
                    last_glfw_error() + ". Updating the graphics driver usually helps.");
    }
    if (Status drawing = set_up_imgui(loop, content_scale, ui_scale, widget_dump); !drawing) {
        return drawing;
    }
    // From now on GLFW's reports go to stderr as they come.
    glfwSetErrorCallback([](int, const char* text) {
        std::fprintf(stderr, "%s\n", without_full_stop(text).c_str());
    });
    return success();
}

void hide_window(WindowLoop& loop) {
    glfwHideWindow(loop.window);
}

void close_window(WindowLoop& loop) {
    shut_down_imgui(loop);
    if (loop.window) glfwDestroyWindow(loop.window);
    loop.window = nullptr;
    glfwTerminate();  // nothing when GLFW did not start
}

}  // namespace qm
