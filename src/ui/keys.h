#pragma once
// The keyboard answers of the program's own: Enter and Escape in the question and message
// windows, Ctrl+A in the roster. One place, so other inputs (a gamepad) can answer the same.
#include "app/confirmations.h"

namespace qm::ui {

// Return or the keypad's Enter went down in this frame.
bool enter_pressed();
// The answer the keyboard gives the window being drawn: Enter its default button (yes),
// Escape its cancel button (no); the controller's B is Escape for the window it focuses. None while
// a text field has the keys or had them in the last frame (its Return or Escape is its own), and
// none in the frame the window appears (the key that made it appear is no answer to it).
Answer window_key_answer();
// Ctrl+A went down in this frame while the window being drawn, or one inside it, has focus
// and no text field has the keys.
bool select_all_pressed();

}  // namespace qm::ui
