#include "ui/focus_moves.h"

#include <imgui_internal.h>

#include <algorithm>
#include <cfloat>

namespace qm::ui {
namespace {

// Steps one press has been carried on: a move never goes round in circles.
constexpr int most_carries = 3;
int carries = 0;

bool is_panel(const FocusRing& ring, const ImGuiWindow* window) {
    for (std::size_t i = 0; i < ring.panel_count && i < ring.windows.size(); ++i) {
        if (ImGui::FindWindowByName(ring.windows[i]) == window) return true;
    }
    return false;
}

// The list inside `parent` whose frame has this ID, when the list offered the focus an
// entry (it has rows) in the last frame.
ImGuiWindow* offered_list(ImGuiID id, const ImGuiWindow* parent,
                          const std::vector<ImGuiWindow*>& entries) {
    for (ImGuiWindow* list : entries) {
        if (list->ChildId == id && list->ParentWindow == parent && list->Active) return list;
    }
    return nullptr;
}

// Another window's frame, which is no place for the focus: an empty list, a scrolling text.
ImGuiWindow* framed_child(ImGuiID id, const ImGuiWindow* parent) {
    for (ImGuiWindow* window : GImGui->Windows) {
        if ((window->Flags & ImGuiWindowFlags_ChildWindow) && window->ParentWindow == parent &&
            window->ChildId == id) {
            return window;
        }
    }
    return nullptr;
}

float distance_outside(float at, float min, float max) {
    return at < min ? min - at : at > max ? at - max : 0.0f;
}

// The panel beyond `from`'s edge in the direction: the one that lies across from the focus,
// else the one nearest to lying so; nothing at the edge of the screen.
ImGuiWindow* panel_beyond(const FocusRing& ring, const ImGuiWindow* from, const ImRect& focus,
                          ImGuiDir dir) {
    constexpr float slack = 2.0f;  // panels meet edge to edge, give or take a pixel
    const ImRect edge = from->Rect();
    const ImVec2 centre = focus.GetCenter();
    ImGuiWindow* best = nullptr;
    float best_across = FLT_MAX;
    float best_gap = FLT_MAX;
    for (std::size_t i = 0; i < ring.panel_count && i < ring.windows.size(); ++i) {
        ImGuiWindow* panel = open_window(ring.windows[i], true);
        if (!panel || panel == from) continue;
        const ImRect r = panel->Rect();
        float gap = 0.0f;
        float across = 0.0f;
        if (dir == ImGuiDir_Left || dir == ImGuiDir_Right) {
            gap = dir == ImGuiDir_Left ? edge.Min.x - r.Max.x : r.Min.x - edge.Max.x;
            across = distance_outside(centre.y, r.Min.y, r.Max.y);
        } else {
            gap = dir == ImGuiDir_Up ? edge.Min.y - r.Max.y : r.Min.y - edge.Max.y;
            across = distance_outside(centre.x, r.Min.x, r.Max.x);
        }
        if (gap < -slack) continue;  // not beyond that edge
        if (across < best_across || (across == best_across && gap < best_gap)) {
            best = panel;
            best_across = across;
            best_gap = gap;
        }
    }
    return best;
}

// Goes on with the move in `window`, from `from`: ImGui looks for the nearest control that
// way in the next frame. `focus` holds the focus meanwhile and is left out of the search;
// with none, the window's first control stands in when nothing lies that way.
void carry_into(ImGuiWindow* window, const ImRect& from, ImGuiDir dir, ImGuiID focus) {
    ImGuiContext& g = *GImGui;
    ++carries;
    ImGui::FocusWindow(window);
    g.NavLayer = ImGuiNavLayer_Main;
    g.NavInitRequest = false;  // what the last window would have stood in with
    g.NavInitResultId = 0;
    g.NavId = focus;
    window->NavRectRel[ImGuiNavLayer_Main] = ImGui::WindowRectAbsToRel(window, from);
    ImGui::NavMoveRequestForward(dir, dir, ImGuiNavMoveFlags_None, ImGuiScrollFlags_None);
}

}  // namespace

void show_focus() {
    ImGuiContext& g = *GImGui;
    g.NavDisableHighlight = false;
    g.NavDisableMouseHover = true;
}

void focus_window(ImGuiWindow* window) {
    ImGuiContext& g = *GImGui;
    ImGui::FocusWindow(window);
    if (g.NavId == 0) ImGui::NavInitWindow(window, true);
    show_focus();
}

ImGuiWindow* open_window(const char* name, bool before_new_frame) {
    ImGuiWindow* window = ImGui::FindWindowByName(name);
    if (!window) return nullptr;
    return (before_new_frame ? window->Active : window->WasActive) ? window : nullptr;
}

ImGuiWindow* holding_window(const FocusRing& ring, bool before_new_frame) {
    for (const char* name : ring.holding) {
        if (ImGuiWindow* window = open_window(name, before_new_frame)) return window;
    }
    return nullptr;
}

ImGuiWindow* entry_of(ImGuiWindow* window, const std::vector<ImGuiWindow*>& entries) {
    for (ImGuiWindow* entry : entries) {
        if (entry->RootWindow == window && entry->WasActive) return entry;
    }
    return window;
}

void carry_move_over_edges(const FocusRing& ring, const std::vector<ImGuiWindow*>& entries) {
    ImGuiContext& g = *GImGui;
    const bool moving = g.NavMoveSubmitted && g.NavMoveDir != ImGuiDir_None &&
                        !g.NavMoveForwardToNextFrame && g.NavWindow && g.NavWindow->Active &&
                        g.NavLayer == ImGuiNavLayer_Main &&
                        (g.NavMoveFlags & ImGuiNavMoveFlags_Tabbing) == 0;
    if (!moving || (g.NavMoveFlags & ImGuiNavMoveFlags_Forwarded) == 0) carries = 0;
    if (!moving || carries >= most_carries) return;
    ImGuiWindow* window = g.NavWindow;
    const ImGuiDir dir = g.NavMoveDir;
    const ImRect from = ImGui::WindowRectRelToAbs(window, window->NavRectRel[ImGuiNavLayer_Main]);
    const ImGuiNavItemData* result = g.NavMoveResultLocal.ID != 0   ? &g.NavMoveResultLocal
                                     : g.NavMoveResultOther.ID != 0 ? &g.NavMoveResultOther
                                                                    : nullptr;
    if (result) {
        // Onto a list's frame: into the list, onto the row the move points at (rows reach
        // across the list, so from the side: where the focus was in it last, or its first);
        // onto any other window's frame: past it.
        if (ImGuiWindow* list = offered_list(result->ID, result->Window, entries)) {
            if (dir == ImGuiDir_Up || dir == ImGuiDir_Down) {
                carry_into(list, from, dir, 0);
            } else {
                ImGui::NavMoveRequestCancel();
                g.NavInitResultId = 0;
                focus_window(list);
            }
        } else if (ImGuiWindow* child = framed_child(result->ID, result->Window)) {
            carry_into(result->Window, child->Rect(), dir, g.NavId);
        }
        return;
    }
    // A move that found nothing, where the window's first control stands in, has its place.
    if (g.NavInitResultId != 0) return;
    if (window != window->RootWindow && window->ParentWindow &&
        (window->Flags & ImGuiWindowFlags_Popup) == 0) {
        carry_into(window->ParentWindow, from, dir, window->ChildId);  // out of the list
        return;
    }
    if (!is_panel(ring, window)) return;  // a window above the panels keeps the focus
    if (ImGuiWindow* next = panel_beyond(ring, window, from, dir)) carry_into(next, from, dir, 0);
}

bool carrying_move() {
    const ImGuiContext& g = *GImGui;
    return g.NavMoveSubmitted && (g.NavMoveFlags & ImGuiNavMoveFlags_Forwarded) != 0;
}

void move_between_windows(const FocusRing& ring, int step,
                          const std::vector<ImGuiWindow*>& entries) {
    std::vector<ImGuiWindow*> open;
    for (const char* name : ring.windows) {
        if (ImGuiWindow* window = open_window(name, false)) open.push_back(window);
    }
    if (open.empty()) return;
    const ImGuiContext& g = *GImGui;
    const ImGuiWindow* front = g.NavWindow ? g.NavWindow->RootWindow : nullptr;
    const auto at = std::find(open.begin(), open.end(), front);
    const int count = static_cast<int>(open.size());
    // From outside the ring, RB goes to the first window and LB to the last.
    const int from = at == open.end() ? (step > 0 ? -1 : 0) : static_cast<int>(at - open.begin());
    const int to = ((from + step) % count + count) % count;
    focus_window(entry_of(open[static_cast<std::size_t>(to)], entries));
}

}  // namespace qm::ui
