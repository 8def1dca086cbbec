/*
 * Decides where pointer moves may skip a frame. read_frame_hover gathers ImGui's state after a
 * frame is built, hover_spot turns that state into a quiet rectangle only when no blocking
 * condition holds, and move_needs_frame tests each later move against that rectangle.
 */
#include "window/hover_spot.h"

#include <imgui.h>
#include <imgui_internal.h>

#include "diagnostics/item_probe.h"

namespace qm {
namespace {

bool overlaps(const ImRect& window, const SpotRect& spot) {
    return window.Min.x < spot.max_x && window.Max.x > spot.min_x && window.Min.y < spot.max_y &&
           window.Max.y > spot.min_y;
}

// A window drawn after the hovered one (over it) that reaches the spot: a move there may
// hover that window instead.
bool spot_covered(const ImGuiContext& g, const SpotRect& spot) {
    bool above = false;
    for (const ImGuiWindow* window : g.Windows) {
        // Only windows after the hovered one in g.Windows can cover the spot; the windows before
        // it never change the result.
        if (window == g.HoveredWindow) {
            above = true;
        } else if (above && window->Active && !window->Hidden && overlaps(window->Rect(), spot)) {
            return true;
        }
    }
    return !above;  // no hovered window: nothing to stay on
}

bool tooltip_shown(const ImGuiContext& g) {
    for (const ImGuiWindow* window : g.Windows) {
        if (window->Active && (window->Flags & ImGuiWindowFlags_Tooltip) != 0) return true;
    }
    return false;
}

}  // namespace

HoverSpot hover_spot(const FrameHover& frame) {
    // All ten conditions must hold; if any one fails, the default spot is returned, which is not
    // quiet.
    const bool quiet = frame.hovered_id != 0 && frame.probed_id == frame.hovered_id &&
                       !frame.button_down && !frame.item_active && !frame.drag_drop &&
                       !frame.popup_open && !frame.tooltip && !frame.nav_highlight &&
                       !frame.overlap_allowed && !frame.covered;
    if (!quiet) return {};
    return {true, frame.probed_rect};
}

bool move_needs_frame(const HoverSpot& spot, double x, double y, bool button_down) {
    // A point on max_x or max_y is outside: for a rectangle from 0 to 10, x = 10 needs a frame.
    if (!spot.quiet || button_down) return true;
    // ImGui's own test: the maximum edge is outside.
    return !(x >= spot.rect.min_x && y >= spot.rect.min_y && x < spot.rect.max_x &&
             y < spot.rect.max_y);
}

FrameHover read_frame_hover() {
    const ImGuiContext& g = *GImGui;
    FrameHover frame;
    frame.hovered_id = g.HoveredId;
    const HoveredProbe& probed = hovered_probe();
    // Only a probe recorded in this frame is used; otherwise probed_id stays 0, so the spot cannot
    // be quiet.
    if (probed.frame == g.FrameCount) {
        frame.probed_id = probed.id;
        frame.probed_rect = {probed.min_x, probed.min_y, probed.max_x, probed.max_y};
    }
    frame.button_down = ImGui::IsAnyMouseDown();
    frame.item_active = g.ActiveId != 0;
    frame.drag_drop = g.DragDropActive;
    frame.popup_open = g.OpenPopupStack.Size > 0;
    frame.tooltip = tooltip_shown(g);
    frame.nav_highlight = !g.NavDisableHighlight;
    frame.overlap_allowed = g.HoveredIdAllowOverlap;
    frame.covered = spot_covered(g, frame.probed_rect);
    return frame;
}

}  // namespace qm
