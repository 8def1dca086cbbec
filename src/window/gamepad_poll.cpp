/*
 * Turns gamepad readings into wake-up decisions for the event loop. gamepads_read records each
 * reading in the shared GamepadPoll, poll_seconds derives the next wait from it, sleep_limit joins
 * that wait with the caret's, and wake_wants_frame judges each wake-up afterwards.
 */
#include "window/gamepad_poll.h"

#include <algorithm>

namespace qm {

GamepadWake gamepads_read(GamepadPoll& poll, const std::optional<NavInputArray>& now) {
    const bool changed = now != poll.last;
    poll.last = now;
    const bool held =
        now && std::any_of(now->begin(), now->end(), [](float v) { return v > 0.0f; });
    // Any change or held control restarts the count; after 60 still readings in a row,
    // poll_seconds switches to the slower poll.
    poll.still_readings = changed || held ? 0 : poll.still_readings + 1;
    if (changed) return GamepadWake::changed;
    return held ? GamepadWake::held : GamepadWake::nothing;
}

std::optional<double> poll_seconds(const GamepadPoll& poll) {
    if (!poll.last) return std::nullopt;
    return poll.still_readings >= readings_until_still ? gamepad_still_poll_seconds
                                                       : gamepad_poll_seconds;
}

std::optional<double> sleep_limit(std::optional<double> caret_seconds, std::optional<double> poll) {
    if (!poll) return caret_seconds;
    return caret_seconds ? std::min(*caret_seconds, *poll) : *poll;
}

bool wake_wants_frame(std::optional<double> poll, double slept_seconds,
                      std::optional<double> caret_seconds, bool only_quiet_moves) {
    if (only_quiet_moves) return caret_seconds && slept_seconds >= *caret_seconds;
    // A wake-up this much before the poll's end came from something else.
    constexpr double early = 0.001;
    // With a 1/30 s poll, a wake-up at 0.030 s falls before 0.0323 s and counts as an event.
    if (!poll || slept_seconds < *poll - early) return true;
    return caret_seconds && slept_seconds >= *caret_seconds;
}

}  // namespace qm
