#pragma once
// The game controller in the frame. The platform puts the gamepad into io.NavInputs under
// ImGui's names for its controls (ui/gamepad_mapping.h); tests press them there the same
// way. Before ImGui reads them, begin_controller_frame() takes out what the program answers
// itself and leaves ImGui what it navigates by:
//   A             activates the focused control; on a text field it starts typing
//   B             answers the front window as its "Cancel" (or "OK") or closes it; elsewhere
//                 ImGui's cancel: a drop-down closes, a text field drops its edit, the
//                 roster's rows give the focus back to its buttons
//   X             toggles the focused roster row
//   Y             "Preview changes"
//   LB / RB       the focus moves to the previous / next panel or open window
//   D-pad, stick  move the focus; on a number field D-pad left and right step it by 1
//   LT / RT       step a focused number field down / up by 10
// Without a gamepad none of this runs, and the mouse and keyboard work as ever.
#include <cstddef>
#include <string_view>
#include <vector>

namespace qm::ui {

// The windows LB and RB move between, in order: first the panels, then the windows that
// float above them (those that are open).
struct FocusRing {
    std::vector<const char*> windows;
    std::size_t panel_count = 0;
};

// ImGui navigates by the gamepad while one is connected.
void set_gamepad_connected(bool connected);
bool gamepad_connected();

// Before ImGui::NewFrame(): reads the controller's presses and rewrites io.NavInputs.
void begin_controller_frame(const FocusRing& ring);
// Right after ImGui::NewFrame(): LB and RB move the focus to another window (ImGui looks for
// the control to focus while the frame's windows are drawn).
void controller_frame_started(const FocusRing& ring);
// After the frame's windows: the focused control gets its frame.
void draw_focus_frame();

// For the widget just drawn (ImGui's last item), in this frame:
// X was pressed while it has the focus (and it is not disabled).
bool pad_toggle_pressed();
// Y was pressed while the focus is in a panel (and the item is not disabled).
bool pad_preview_pressed();
// How far the controller steps it when it is a focused number field: ±1, ±10, or 0.
int pad_number_step();
// It is a number field: D-pad left and right step it instead of moving the focus.
void mark_number_field();
// Called inside a child window (a list) that holds rows: LB and RB, and the window opening,
// put the focus into it rather than on the window's first control.
void offer_focus_entry();
// B answers the window being drawn: it or a window inside it has the focus.
bool pad_cancel_pressed();
// After a text field: when the controller's A started typing in it, the frame asks for an
// on-screen keyboard (take_keyboard_request) once the frame is drawn.
void note_text_field();
bool take_keyboard_request();

}  // namespace qm::ui
