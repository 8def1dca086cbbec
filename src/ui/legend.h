#pragma once
// The legend of the buttons: while a controller is connected, a bar along the bottom of the
// window names what each button does here, for the focused control and the open window.
#include <imgui.h>

#include <string>
#include <vector>

#include "ui/controller.h"

namespace qm::ui {

// The window the focus is in.
enum class FrontWindow { panel, backups, question, message, chooser, menu };

struct LegendContext {
    FrontWindow front = FrontWindow::panel;
    FocusKind focus = FocusKind::none;
    bool in_list = false;    // the focus is in a list inside the window
    bool typing = false;     // a text field has the keys
    bool list_open = false;  // a drop-down's list is open
    bool can_go_up = false;  // the chooser shows a folder with one above it
};

struct LegendEntry {
    std::string button;  // "A", "B", "X", "Y", "LB/RB", "LT/RT", "Menu", "D-pad"
    std::string does;
};

// What each button does in that place; buttons that do nothing there are left out.
std::vector<LegendEntry> legend_entries(const LegendContext& context);

// The context of the frame being drawn, from the last frame's focus.
LegendContext current_legend_context();
// Draws the entries in a row that wraps, each button as a key cap and its meaning beside it.
void draw_legend(const std::vector<LegendEntry>& entries);
// What the legend showed in the last frame that drew it (for tests).
const std::vector<LegendEntry>& last_legend();

// The height the legend bar takes at the bottom of the window in this frame (0 while none
// shows), noted by the frame before the windows above the panels are drawn.
void note_legend_height(float height);

// The part of the window the legend leaves free: the windows above the panels are centred in
// it and keep inside it, so that none hides the legend or is hidden by it.
struct FreeArea {
    ImVec2 centre;
    ImVec2 size;
};
FreeArea free_area();

}  // namespace qm::ui
