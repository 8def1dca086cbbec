#pragma once
// The event loop and connected gamepads. GLFW reports no events for a gamepad, so while one
// is connected the loop wakes about 30 times a second to read it; once the gamepad has been
// still for two seconds, 15 times (a first press then waits a fifteenth of a second at most),
// until it changes again. Such a wake-up asks for a frame only when the controls changed or
// one is held; otherwise nothing is built or drawn, and an idle window with a gamepad costs
// only the reading. Without a gamepad the loop sleeps until an event, as it always has.
#include <optional>

#include "ui/gamepad_mapping.h"

namespace qm {

inline constexpr double gamepad_poll_seconds = 1.0 / 30.0;
inline constexpr double gamepad_still_poll_seconds = 1.0 / 15.0;
inline constexpr int readings_until_still = 60;  // two seconds of readings at 30 a second

struct GamepadPoll {
    std::optional<NavInputArray> last;  // the controls at the last reading; nothing: no gamepad
    int still_readings = 0;             // readings in a row that found all at rest, unchanged
};

// How long the loop waits for the next reading; nothing when no gamepad is connected.
std::optional<double> poll_seconds(const GamepadPoll& poll);

enum class GamepadWake {
    nothing,  // no gamepad, or all of it as it was and at rest: no frame
    changed,  // a control went down or up, or a gamepad came or went: frames as for any input
    held      // a control is held: one frame, in which ImGui repeats a held direction
};

// After a reading of the gamepads (`now`, nothing when none is connected).
GamepadWake gamepads_read(GamepadPoll& poll, const std::optional<NavInputArray>& now);

// How long the loop may sleep: until the caret's next blink (nothing: no caret blinks) and,
// while a gamepad is connected, no longer than its poll (`poll`, from poll_seconds). Nothing:
// until an event.
std::optional<double> sleep_limit(std::optional<double> caret_seconds, std::optional<double> poll);

// Whether the loop, awake after `slept_seconds`, builds a frame for having woken. Without a
// gamepad (`poll` nothing) every wake-up does (an event, the caret, another thread's empty
// event). With one, a sleep that its poll's timer ended builds none, unless the caret is due
// by then (`caret_seconds` as given to sleep_limit); the reading decides (gamepads_read).
// `only_quiet_moves`: every event of the sleep was a pointer move that needs no frame
// (window/hover_spot.h); only the caret's change then builds one.
bool wake_wants_frame(std::optional<double> poll, double slept_seconds,
                      std::optional<double> caret_seconds, bool only_quiet_moves = false);

}  // namespace qm
