#pragma once
// Test-only (QUILLMERE_FRAME_COUNTS): what the event loop does, on stderr, for the scripts that
// drive and measure the real window:
//   frames<TAB>{events}<TAB>{built}<TAB>{drawn}
//       as the loop goes to sleep, when a count changed since the last such line (a loop at
//       rest, polling a gamepad, writes nothing): scripts/measure_window.sh, the Xvfb scripts;
//   frame_time<TAB>{seconds on a steady clock, 6 decimals}
//       for every frame built, so scripts/measure_freeze.sh can find the longest gap between
//       two frames;
//   frame_drawn<TAB>{seconds on a steady clock, 6 decimals}
//       for every frame rendered and shown (a new picture), so scripts/measure_progress.sh can
//       find the longest time the picture stayed the same.
// Without the switch nothing is written.
#include <cstdint>
#include <cstdio>

namespace qm {

struct FrameCounts {
    std::uint64_t events = 0;
    std::uint64_t built = 0;
    std::uint64_t drawn = 0;
};

struct FrameLog {
    std::FILE* out = nullptr;            // nothing: the switch is off
    std::uint64_t reported_sum = ~0ull;  // of the counts last written; they only grow
};

void log_going_to_sleep(FrameLog& log, const FrameCounts& counts);
// Called once per frame built, after the frame function has run.
void log_frame_built(FrameLog& log);
// Called once per frame rendered and shown.
void log_frame_drawn(FrameLog& log);

}  // namespace qm
