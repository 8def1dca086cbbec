#include "window/gamepad_poll.h"

#include <algorithm>

namespace qm {

GamepadWake gamepads_read(GamepadPoll& poll, const std::optional<NavInputArray>& now) {
    const bool changed = now != poll.last;
    poll.last = now;
    if (changed) return GamepadWake::changed;
    if (now && std::any_of(now->begin(), now->end(), [](float v) { return v > 0.0f; })) {
        return GamepadWake::held;
    }
    return GamepadWake::nothing;
}

std::optional<double> sleep_limit(std::optional<double> caret_seconds, bool gamepad_connected) {
    if (!gamepad_connected) return caret_seconds;
    return caret_seconds ? std::min(*caret_seconds, gamepad_poll_seconds) : gamepad_poll_seconds;
}

bool wake_wants_frame(bool gamepad_connected, double slept_seconds,
                      std::optional<double> caret_seconds) {
    // A wake-up this much before the poll's end came from something else.
    constexpr double early = 0.001;
    if (!gamepad_connected || slept_seconds < gamepad_poll_seconds - early) return true;
    return caret_seconds && slept_seconds >= *caret_seconds;
}

}  // namespace qm
