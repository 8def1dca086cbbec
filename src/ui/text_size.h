#pragma once
// The text size the player chose: --ui-scale at start, then the menu (ui/menu_window.cpp) or
// Ctrl + / Ctrl − step it. It is kept for the rest of the run, for every rebuild of the font,
// and not written anywhere: the program remembers nothing between runs.
#include <optional>

namespace qm::ui {

// The sizes a step goes through, as factors of the usual size.
inline constexpr float text_sizes[] = {0.75f, 1.0f, 1.25f, 1.5f, 1.75f, 2.0f, 2.5f, 3.0f};

// At start: the size the program opens with.
void set_text_size(float size);
float text_size();
// One step larger (`steps` > 0) or smaller; a size between two steps goes to the nearer one
// that way. Nothing happens beyond the first or the last.
void step_text_size(int steps);
// The size to draw with from the next frame on, once after each change; the event loop
// rebuilds the style and the font for it between frames.
std::optional<float> take_text_size_change();

}  // namespace qm::ui
