#pragma once
// ImGui's drawing on the window's OpenGL context. The OpenGL 3 back end serves a context of
// OpenGL 3.0 or newer; on an older one (OpenGL 2.1 drivers, some virtual machines and remote
// desktops) the OpenGL 2 back end draws with the fixed-function pipeline instead.
#include <imgui.h>

#include <optional>
#include <string>
#include <utility>

#include "core/result.h"

namespace qm {

struct Renderer {
    void (*new_frame)() = nullptr;
    void (*render)(ImDrawData* data) = nullptr;
    void (*shutdown)() = nullptr;
    void (*reload_fonts)() =
        nullptr;         // uploads the font atlas again after it grew or was built anew
    std::string notice;  // why OpenGL 2.1 draws; empty when OpenGL 3 does
};

// Starts a back end on the current OpenGL context (after ImGui's context exists); the message
// for the player when the context offers less than OpenGL 2.1.
Result<Renderer> start_renderer();

// The version at the start of a GL_VERSION text: "2.1 Mesa 22.3.6" gives {2, 1}.
std::optional<std::pair<int, int>> opengl_version(const char* text);

}  // namespace qm
