#pragma once
// The game controller in the frame. The platform puts the gamepad into io.NavInputs under
// ImGui's names for its controls (ui/gamepad_mapping.h), and its Menu (Start) button through
// set_menu_button; tests press them the same way. Before ImGui reads them,
// begin_controller_frame() takes out what the program answers itself and leaves ImGui what it
// navigates by:
//   A             activates the focused control; on a text or number field it starts typing
//   B             answers the front window as its "Cancel" (or "OK") or closes it; in the
//                 chooser's list it goes up one folder; elsewhere ImGui's cancel: a drop-down
//                 closes, a text field drops its edit, a list gives the focus back to its window
//   X             toggles the focused roster row
//   Y             "Preview changes"
//   LB / RB       the focus moves to the previous / next panel or open window
//   D-pad, stick  move the focus, always; at the edge of a list or a panel it goes on into the
//                 window around it or the panel beyond (ui/focus_moves.h)
//   LT / RT       step a focused number field down / up by 1, by 10 once held for a while
//   Menu          the menu (ui/menu_window.cpp)
// A window that asks something (a message, a question, the chooser, the menu) keeps the
// focus until it is answered. Without a gamepad none of this runs, and the mouse and keyboard
// work as ever.
#include <cstddef>
#include <string_view>
#include <vector>

namespace qm::ui {

// The windows LB and RB move between, in order: first the panels, then the windows that
// float above them (those that are open). While one of the holding windows is open (the
// first open one in that list wins), the focus stays in it.
struct FocusRing {
    std::vector<const char*> windows;
    std::size_t panel_count = 0;
    std::vector<const char*> holding;
};

// ImGui navigates by the gamepad while one is connected.
void set_gamepad_connected(bool connected);
bool gamepad_connected();
// The Menu (Start) button, held down or not, as the platform reads it with the other controls.
void set_menu_button(bool down);
// A gamepad is connected and the player's last press came from it rather than from the mouse
// or the keyboard: the pickers open inside the window. (The legend shows while a gamepad is
// connected: it comes and goes with it, never under a click.)
bool controller_in_use();

// Before ImGui::NewFrame(): reads the controller's presses and rewrites io.NavInputs.
void begin_controller_frame(const FocusRing& ring);
// Right after ImGui::NewFrame(): LB and RB move the focus to another window (ImGui looks for
// the control to focus while the frame's windows are drawn).
void controller_frame_started(const FocusRing& ring);
// After the frame's windows: the focused control gets its frame.
void draw_focus_frame();

// What the focused control is, for the legend of the buttons (ui/legend.h).
enum class FocusKind {
    none,
    button,
    text_field,
    number_field,
    drop_down,
    choice,  // a line of an open drop-down
    radio,
    roster_row,
    list_row,  // a line of a list that A selects
    folder_row,
    file_row,
};
// For the widget just drawn: when it has the controller's focus, the legend describes it.
void note_focus_kind(FocusKind kind);
// The focused control's kind in the last frame drawn, and whether typing goes on in it.
FocusKind focused_kind();
bool typing();

// For the widget just drawn (ImGui's last item), in this frame:
// X was pressed while it has the focus (and it is not disabled).
bool pad_toggle_pressed();
// Y was pressed while the focus is in a panel (and the item is not disabled).
bool pad_preview_pressed();
// How far the controller steps it when it is a focused number field: ±1, ±10, or 0.
int pad_number_step();
// It is a number field: LT and RT step it while it has the focus.
void mark_number_field();
// Called inside a child window (a list) that holds rows: LB and RB, and the window opening,
// put the focus into it rather than on the window's first control. `rows_arrived`: the list's
// first rows show only now (they were listed off the window's thread), and the window they
// are in still has the focus: they take it as if the window had just opened.
void offer_focus_entry(bool rows_arrived = false);
// Called inside a child window (a list) whose B means "back" (the chooser's "up one folder"):
// true in the frame B is pressed while the focus is in it.
bool pad_list_back_pressed();
// B answers the window being drawn: it or a window inside it has the focus.
bool pad_cancel_pressed();
// The Menu button was pressed in this frame (no text field has the keys).
bool pad_menu_pressed();
// After a text field: when the controller's A started typing in it, the frame asks for an
// on-screen keyboard (take_keyboard_request) once the frame is drawn.
void note_text_field();
bool take_keyboard_request();
// Moves the controller's focus to the widget just drawn and into view, when the focus is in
// its window (a list shown anew puts it on the entry it names).
void focus_here();
// Called right after the control where the focus starts while nothing has it (nothing is
// loaded: "Load", or "Browse folder…" when there is no save to load).
void offer_start_focus();

}  // namespace qm::ui
