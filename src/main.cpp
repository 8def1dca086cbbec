// Start-up: options, icon, the window, fonts, the application state and the event loop.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/command_line.h"
#include "app/initial_state.h"
#include "app/load.h"
#include "core/locations.h"
#include "core/save_document.h"
#include "platform/args.h"
#include "platform/environment.h"
#include "platform/fonts.h"
#include "platform/system_environment.h"
#include "ui/frame.h"
#include "ui/metrics.h"
#include "ui/window_icon.h"

namespace {

constexpr const char* window_title = "Quillmere: safe, non-destructive";
constexpr int window_width = 1150;  // points
constexpr int window_height = 780;
constexpr float font_points = 14.0f;
// ImGui needs a couple of frames after an input to settle (sizes, hover, popups); after
// that, frames go on only while the drawing still changes, up to a limit.
constexpr int settle_frames = 3;
constexpr int max_extra_frames = 30;
// While a text field has focus the caret blinks, so the loop wakes this often.
constexpr double caret_wake_seconds = 0.5;

std::uint64_t event_count = 0;
std::vector<std::filesystem::path> dropped;

// Counters only: ImGui's own callbacks (installed after these) chain to them.
void count_events(GLFWwindow* window) {
    glfwSetCursorPosCallback(window, [](GLFWwindow*, double, double) { ++event_count; });
    glfwSetMouseButtonCallback(window, [](GLFWwindow*, int, int, int) { ++event_count; });
    glfwSetScrollCallback(window, [](GLFWwindow*, double, double) { ++event_count; });
    glfwSetKeyCallback(window, [](GLFWwindow*, int, int, int, int) { ++event_count; });
    glfwSetCharCallback(window, [](GLFWwindow*, unsigned int) { ++event_count; });
    glfwSetCursorEnterCallback(window, [](GLFWwindow*, int) { ++event_count; });
    glfwSetWindowFocusCallback(window, [](GLFWwindow*, int) { ++event_count; });
    glfwSetWindowSizeCallback(window, [](GLFWwindow*, int, int) { ++event_count; });
    glfwSetFramebufferSizeCallback(window, [](GLFWwindow*, int, int) { ++event_count; });
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { ++event_count; });
    glfwSetWindowIconifyCallback(window, [](GLFWwindow*, int) { ++event_count; });
    glfwSetDropCallback(window, [](GLFWwindow*, int count, const char** paths) {
        for (int i = 0; i < count; ++i) dropped.push_back(qm::path_from_text(paths[i]));
        ++event_count;
    });
}

float monitor_content_scale() {
    float x = 1.0f;
    float y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

GLFWwindow* open_window(const qm::IconImage& icon) {
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // shown with its first frame, not blank before
    glfwWindowHintString(GLFW_X11_CLASS_NAME, "Quillmere");
    glfwWindowHintString(GLFW_X11_INSTANCE_NAME, "quillmere");
    GLFWwindow* window =
        glfwCreateWindow(window_width, window_height, window_title, nullptr, nullptr);
    if (!window) return nullptr;
    GLFWimage image{icon.width, icon.height, const_cast<unsigned char*>(icon.rgba.data())};
    glfwSetWindowIcon(window, 1, &image);
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    return window;
}

// Sizes are in points: the content scale turns them into window units. Where the window
// system already scales (framebuffer larger than the window), only the font is sharpened.
void set_up_imgui(GLFWwindow* window, float content_scale) {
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
    ImGui::StyleColorsDark();
    const float scale = content_scale / framebuffer_scale;
    qm::set_ui_scale(scale);
    ImGui::GetStyle().ScaleAllSizes(scale);
    qm::load_fonts(font_points * content_scale);
    io.FontGlobalScale = 1.0f / framebuffer_scale;

    count_events(window);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init(nullptr);
}

// FNV-1a over what a frame drew: equal hashes mean the picture has settled.
std::uint64_t draw_data_hash(const ImDrawData* data) {
    std::uint64_t hash = 14695981039346656037ull;
    const auto mix = [&hash](const void* bytes, std::size_t size) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    };
    for (int n = 0; n < data->CmdListsCount; ++n) {
        const ImDrawList* list = data->CmdLists[n];
        mix(list->VtxBuffer.Data, list->VtxBuffer.size_in_bytes());
        mix(list->IdxBuffer.Data, list->IdxBuffer.size_in_bytes());
        for (const ImDrawCmd& cmd : list->CmdBuffer) {
            mix(&cmd.ClipRect, sizeof cmd.ClipRect);
            mix(&cmd.ElemCount, sizeof cmd.ElemCount);
        }
    }
    return hash;
}

// Draws one frame; returns the hash of what it drew.
std::uint64_t draw_frame(GLFWwindow* window, qm::AppState& state) {
    ImGui_ImplOpenGL3_NewFrame();
    ImGui_ImplGlfw_NewFrame();
    ImGui::NewFrame();
    qm::run_frame(state);
    ImGui::Render();
    int width = 0;
    int height = 0;
    glfwGetFramebufferSize(window, &width, &height);
    glViewport(0, 0, width, height);
    // sRGB (12, 12, 12) at alpha 180/255, premultiplied.
    const float alpha = 180.0f / 255.0f;
    const float grey = 12.0f / 255.0f * alpha;
    glClearColor(grey, grey, grey, alpha);
    glClear(GL_COLOR_BUFFER_BIT);
    ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
    glfwSwapBuffers(window);
    return draw_data_hash(ImGui::GetDrawData());
}

// Sleeps in the window system until something happens, then draws a few frames.
void run_event_loop(GLFWwindow* window, qm::AppState& state) {
    int frames_left = settle_frames;
    int extra_frames = 0;
    std::uint64_t seen = event_count;
    std::uint64_t last_picture = 0;
    bool shown = false;
    const bool report_counts = std::getenv("QUILLMERE_FRAME_COUNTS") != nullptr;
    std::uint64_t frames_built = 0;
    std::uint64_t reported_built = 0;
    std::uint64_t reported_events = 0;
    while (!glfwWindowShouldClose(window)) {
        if (frames_left > 0) {
            glfwPollEvents();
        } else if (report_counts &&
                   (frames_built != reported_built || event_count != reported_events)) {
            std::fprintf(stderr, "frames\t%llu\t%llu\t%llu\n",
                         static_cast<unsigned long long>(event_count),
                         static_cast<unsigned long long>(frames_built),
                         static_cast<unsigned long long>(frames_built));
            std::fflush(stderr);
            reported_built = frames_built;
            reported_events = event_count;
            continue;
        } else if (ImGui::GetIO().WantTextInput) {
            glfwWaitEventsTimeout(caret_wake_seconds);
            frames_left = 1;
        } else {
            glfwWaitEvents();
        }
        if (event_count != seen) {
            seen = event_count;
            frames_left = settle_frames;
            extra_frames = 0;
        }
        if (glfwWindowShouldClose(window)) break;
        if (!dropped.empty()) {
            const std::vector<std::filesystem::path> paths = std::move(dropped);
            dropped.clear();
            qm::open_dropped_files(state, paths);
        }
        if (frames_left == 0) continue;
        if (glfwGetWindowAttrib(window, GLFW_ICONIFIED)) {
            frames_left = 0;
            continue;
        }
        const std::uint64_t picture = draw_frame(window, state);
        ++frames_built;
        --frames_left;
        // An action may change what the next frame lays out (new rows, new sizes).
        if (picture != last_picture && frames_left == 0 && extra_frames < max_extra_frames) {
            frames_left = 1;
            ++extra_frames;
        }
        last_picture = picture;
        if (!shown) {
            glfwShowWindow(window);
            // The atlas is on the GPU now; its CPU copies are no longer needed.
            ImGui::GetIO().Fonts->ClearTexData();
            ImGui::GetIO().Fonts->ClearInputData();
            shown = true;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args = qm::program_arguments(argc, argv);
    const qm::StartupOptions options = qm::parse_command_line(
        args, qm::environment_variable, [] { return qm::default_save_folder(); });
    if (options.print_save_folder) {
        std::printf("%s\n", qm::path_text(qm::default_save_folder()).c_str());
        return 0;
    }
    const std::optional<qm::IconImage> icon = qm::decode_window_icon();
    if (!icon) {
        std::fprintf(stderr, "icon png\n");
        return 1;
    }
    glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "%s\n", text); });
    if (!glfwInit()) return 1;
    const float content_scale = monitor_content_scale();
    GLFWwindow* window = open_window(*icon);
    if (!window) {
        glfwTerminate();
        return 1;
    }
    set_up_imgui(window, content_scale);
    qm::AppState state =
        qm::make_initial_state(options.save_folder, options.backup_dir, qm::system_environment());

    run_event_loop(window, state);

    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
