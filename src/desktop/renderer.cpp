/*
 * Picks ImGui's OpenGL back end from the context's GL_VERSION text and packs that back end's
 * functions into a Renderer, so the rest of the program calls through the pointers without knowing
 * which one runs. A context below 2.1, or one whose version text does not parse, ends in a message
 * for the player. A context of 3.0 or newer tries the OpenGL 3 back end first and falls back to
 * OpenGL 2 if that fails to start, leaving a notice that says why.
 */
#include "desktop/renderer.h"

// GLFW's header brings the system's OpenGL header, with what Windows needs before it.
#include <GLFW/glfw3.h>
#include <imgui_impl_opengl2.h>
#include <imgui_impl_opengl3.h>

#include <charconv>
#include <cstring>

namespace qm {

std::optional<std::pair<int, int>> opengl_version(const char* text) {
    if (text == nullptr) return std::nullopt;
    const char* end = text + std::strlen(text);
    int major = 0;
    int minor = 0;
    // from_chars stops at the first non-digit, so "2.1 Mesa" gives major 2 with `dot` on the '.'.
    // A text that starts without a digit, or a major with no dot after it such as "3", gives no
    // version.
    const auto [dot, major_error] = std::from_chars(text, end, major);
    if (major_error != std::errc() || dot == end || *dot != '.') return std::nullopt;
    // Only the digits after the dot are read: "4.6.0 NVIDIA" gives minor 6, and `rest` is not
    // looked at.
    const auto [rest, minor_error] = std::from_chars(dot + 1, end, minor);
    if (minor_error != std::errc()) return std::nullopt;
    return std::pair{major, minor};
}

namespace {

// Rebuilds the font texture on the GPU from the atlas as it is now, dropping the old texture
// first.
void reload_opengl3_fonts() {
    ImGui_ImplOpenGL3_DestroyFontsTexture();
    ImGui_ImplOpenGL3_CreateFontsTexture();
}

void reload_opengl2_fonts() {
    ImGui_ImplOpenGL2_DestroyFontsTexture();
    ImGui_ImplOpenGL2_CreateFontsTexture();
}

}  // namespace

Result<Renderer> start_renderer() {
    const char* text = reinterpret_cast<const char*>(glGetString(GL_VERSION));
    const std::optional<std::pair<int, int>> version = opengl_version(text);
    const std::string offered = text ? "OpenGL " + std::string(text) : "no OpenGL version";
    // Pairs compare major first, then minor: {2, 0} falls short, and {3, 3} passes as well as {2,
    // 1}.
    if (!version || *version < std::pair{2, 1}) {
        return fail("Quillmere needs OpenGL 2.1 or newer; the graphics driver offers " + offered +
                    ". Updating the graphics driver usually helps.");
    }
    std::string notice;
    if (*version >= std::pair{3, 0}) {
        if (ImGui_ImplOpenGL3_Init(nullptr)) {
            return Renderer{ImGui_ImplOpenGL3_NewFrame,
                            ImGui_ImplOpenGL3_RenderDrawData,
                            ImGui_ImplOpenGL3_Shutdown,
                            reload_opengl3_fonts,
                            {}};
        }
        notice = "Quillmere: OpenGL 3 did not start on " + offered + ": drawing with OpenGL 2.1.";
    } else {
        notice = "Quillmere: the graphics driver offers " + offered +
                 ", not OpenGL 3: drawing with OpenGL 2.1.";
    }
    if (!ImGui_ImplOpenGL2_Init()) return fail("Quillmere could not start drawing on " + offered);
    return Renderer{ImGui_ImplOpenGL2_NewFrame, ImGui_ImplOpenGL2_RenderDrawData,
                    ImGui_ImplOpenGL2_Shutdown, reload_opengl2_fonts, std::move(notice)};
}

}  // namespace qm
