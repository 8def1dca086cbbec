#include "ui/drag_scroll.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "ui/metrics.h"

namespace qm::ui {
namespace {

// How far a press moves before it is a drag: further than a finger trembles on a tap.
constexpr float drag_points = 8.0f;

struct Drag {
    ImGuiID window = 0;  // the list pressed, while the button is down
    ImVec2 from;
    bool dragging = false;
};

Drag& drag() {
    static Drag state;
    return state;
}

}  // namespace

void drag_to_scroll() {
    const ImGuiIO& io = ImGui::GetIO();
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    Drag& d = drag();
    if (!io.MouseDown[0]) {
        d = Drag{};
        return;
    }
    // Pressed inside the rows (not on a scrollbar, which drags by itself).
    if (io.MouseClicked[0] && window->InnerClipRect.Contains(io.MouseClickedPos[0]) &&
        ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem)) {
        d = Drag{window->ID, io.MouseClickedPos[0], false};
    }
    if (d.window != window->ID) return;
    const ImVec2 moved(io.MousePos.x - d.from.x, io.MousePos.y - d.from.y);
    // Distances compared squared: hypotf would tie the portable program to glibc 2.35.
    const float reach = pt(drag_points);
    if (!d.dragging && moved.x * moved.x + moved.y * moved.y > reach * reach) {
        d.dragging = true;
        ImGui::ClearActiveID();  // the row pressed is not clicked when the finger lifts
    }
    if (!d.dragging) return;
    if (window->ScrollMax.y > 0.0f) ImGui::SetScrollY(window, window->Scroll.y - io.MouseDelta.y);
    if (window->ScrollMax.x > 0.0f) ImGui::SetScrollX(window, window->Scroll.x - io.MouseDelta.x);
}

}  // namespace qm::ui
