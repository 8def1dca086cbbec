#pragma once
// Opening the main window: GLFW, the window itself (hidden until its first frame, fitted to
// the screen's work area, with its icon), ImGui with the style, fonts and renderer for the
// monitor's content scale, and the loop's callbacks. Every failure is a message for the
// player that says why.
#include "core/result.h"
#include "window/event_loop.h"
#include "window/window_icon.h"

namespace qm {

// A larger `ui_scale` asks for a window as much larger; on a Steam Deck's screen that is all
// of it. With `widget_dump` the widget dump is installed (diagnostics/widget_dump.h). On
// failure what did open stays until close_window, so that the message for the player is shown
// before anything closes, as a start-up failure always was.
Status open_window(WindowLoop& loop, const IconImage& icon, float ui_scale, bool widget_dump);

// Takes the window off the screen at once, while what must end before the program does ends
// out of sight.
void hide_window(WindowLoop& loop);
// Ends ImGui, the window and GLFW, as far as open_window got.
void close_window(WindowLoop& loop);

}  // namespace qm
