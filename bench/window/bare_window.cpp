// A bare ImGui window on GLFW and OpenGL 3 with the same libraries, font and window size as
// quillmere: the yardstick for start-up time, memory and CPU (scripts/measure_window.sh). It
// draws one small window, and one frame each time it wakes for events.
// With QUILLMERE_FRAME_COUNTS set it reports its events and frames on stderr as quillmere
// does: "frames<TAB>{events}<TAB>{built}<TAB>{drawn}" each time it goes back to sleep, and
// "frame_time<TAB>{seconds}" for every frame, so that both write as much while measured.
#include <GLFW/glfw3.h>
#include <imgui.h>
#include <imgui_impl_glfw.h>
#include <imgui_impl_opengl3.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "desktop/fonts.h"

namespace {

std::uint64_t event_count = 0;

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
    glfwSetWindowRefreshCallback(window, [](GLFWwindow*) { ++event_count; });
}

float monitor_content_scale() {
    float x = 1.0f;
    float y = 1.0f;
    if (GLFWmonitor* monitor = glfwGetPrimaryMonitor()) glfwGetMonitorContentScale(monitor, &x, &y);
    return x > 0.0f ? x : 1.0f;
}

}  // namespace

int main() {
    glfwSetErrorCallback([](int, const char* text) { std::fprintf(stderr, "%s\n", text); });
    if (!glfwInit()) return 1;
    const float scale = monitor_content_scale();
    glfwWindowHint(GLFW_SCALE_TO_MONITOR, GLFW_TRUE);
    glfwWindowHint(GLFW_VISIBLE, GLFW_FALSE);  // like quillmere: shown with the first frame
    GLFWwindow* window = glfwCreateWindow(1150, 780, "Bare ImGui window", nullptr, nullptr);
    if (!window) return 1;
    glfwMakeContextCurrent(window);
    glfwSwapInterval(1);
    ImGui::CreateContext();
    ImGui::GetIO().IniFilename = nullptr;
    ImGui::GetStyle().ScaleAllSizes(scale);
    qm::load_fonts(14.0f * scale);  // quillmere's font at quillmere's size
    count_events(window);
    ImGui_ImplGlfw_InitForOpenGL(window, true);
    ImGui_ImplOpenGL3_Init(nullptr);
    const bool report = std::getenv("QUILLMERE_FRAME_COUNTS") != nullptr;
    std::uint64_t frames = 0;
    bool shown = false;
    while (!glfwWindowShouldClose(window)) {
        if (shown) {
            if (report) {
                std::fprintf(stderr, "frames\t%llu\t%llu\t%llu\n",
                             static_cast<unsigned long long>(event_count),
                             static_cast<unsigned long long>(frames),
                             static_cast<unsigned long long>(frames));
                std::fflush(stderr);
            }
            glfwWaitEvents();
        }
        ImGui_ImplOpenGL3_NewFrame();
        ImGui_ImplGlfw_NewFrame();
        ImGui::NewFrame();
        ImGui::Begin("Bare");
        ImGui::TextUnformatted("Hello");
        ImGui::End();
        ImGui::Render();
        int width = 0;
        int height = 0;
        glfwGetFramebufferSize(window, &width, &height);
        glViewport(0, 0, width, height);
        glClear(GL_COLOR_BUFFER_BIT);
        ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
        glfwSwapBuffers(window);
        ++frames;
        if (report) {
            const std::chrono::duration<double> now =
                std::chrono::steady_clock::now().time_since_epoch();
            std::fprintf(stderr, "frame_time\t%.6f\n", now.count());
            std::fflush(stderr);
        }
        if (!shown) glfwShowWindow(window);
        shown = true;
    }
    ImGui_ImplOpenGL3_Shutdown();
    ImGui_ImplGlfw_Shutdown();
    ImGui::DestroyContext();
    glfwDestroyWindow(window);
    glfwTerminate();
    return 0;
}
