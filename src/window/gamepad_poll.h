#pragma once
// The event loop and connected gamepads. GLFW reports no events for a gamepad, so while one
// is connected the loop wakes about 30 times a second to read it. Such a wake-up asks for a
// frame only when the controls changed or one is held; otherwise nothing is built or drawn,
// and an idle window with a gamepad costs only the reading. Without a gamepad the loop sleeps
// until an event, as it always has.
#include <optional>

#include "ui/gamepad_mapping.h"

namespace qm {

inline constexpr double gamepad_poll_seconds = 1.0 / 30.0;

struct GamepadPoll {
    std::optional<NavInputArray> last;  // the controls at the last reading; nothing: no gamepad
};

enum class GamepadWake {
    nothing,  // no gamepad, or all of it as it was and at rest: no frame
    changed,  // a control went down or up, or a gamepad came or went: frames as for any input
    held      // a control is held: one frame, in which ImGui repeats a held direction
};

// After a reading of the gamepads (`now`, nothing when none is connected).
GamepadWake gamepads_read(GamepadPoll& poll, const std::optional<NavInputArray>& now);

// How long the loop may sleep: until the caret's next blink (nothing: no caret blinks) and,
// while a gamepad is connected, no longer than its poll. Nothing: until an event.
std::optional<double> sleep_limit(std::optional<double> caret_seconds, bool gamepad_connected);

// Whether the loop, awake after `slept_seconds`, builds a frame for having woken. Without a
// gamepad every wake-up does (an event, the caret, another thread's empty event). With one, a
// sleep that its poll's timer ended builds none, unless the caret is due by then
// (`caret_seconds` as given to sleep_limit); the reading decides (gamepads_read).
bool wake_wants_frame(bool gamepad_connected, double slept_seconds,
                      std::optional<double> caret_seconds);

}  // namespace qm
