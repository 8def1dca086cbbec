#pragma once
// Where the controller's focus goes between windows (part of ui/controller.cpp): LB and RB
// round the ring of panels and open windows, D-pad moves that find nothing more in their
// window, and the windows that keep the focus while they are open.
#include <vector>

#include "ui/controller.h"

struct ImGuiWindow;

namespace qm::ui {

// Shows where the focus is, so that the press acts on it at once: ImGui activates only a
// focus it shows.
void show_focus();
// Gives `window` the focus where it last had it, or on its first control.
void focus_window(ImGuiWindow* window);
// A window of that name drawn in the last frame; `before_new_frame` when asked before
// ImGui::NewFrame() (when the last frame's windows are still the active ones).
ImGuiWindow* open_window(const char* name, bool before_new_frame);
// The first open window of the ring's holding list; null when none is open.
ImGuiWindow* holding_window(const FocusRing& ring, bool before_new_frame);

// Before ImGui::NewFrame(): a D-pad move of the last frame that found nothing in its window
// goes on from the same place, in the same direction, in the window around it (out of a list
// at its edge) or, from a panel, in the panel beyond that edge; one that landed on a list's
// frame goes on into the list when it offered an entry (`entries`, ui/controller.h), past it
// otherwise. Each step takes a frame. Windows above the panels keep the focus at their edges.
void carry_move_over_edges(const FocusRing& ring, const std::vector<ImGuiWindow*>& entries);
// A carried move is on its way: the focus is shown once it has arrived.
bool carrying_move();
// After ImGui::NewFrame(): LB / RB (`step` -1 / +1) to the previous / next open window of the
// ring, into the list it offered last (`entries`).
void move_between_windows(const FocusRing& ring, int step,
                          const std::vector<ImGuiWindow*>& entries);
// Where the focus enters `window`: a child window it offered in the last frame, or itself.
ImGuiWindow* entry_of(ImGuiWindow* window, const std::vector<ImGuiWindow*>& entries);

}  // namespace qm::ui
