/*
 * Writes one steady-clock timestamp line to stderr per call, but only when the variable is set.
 */
#include "ui/frame_times.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace qm {

void report_frame_time() {
    // The variable is checked on the first call only, so setting or clearing it later in the run
    // changes nothing.
    static const bool requested = std::getenv("QUILLMERE_FRAME_TIMES") != nullptr;
    if (!requested) return;
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(stderr, "frame_time\t%.6f\n", now.count());
    std::fflush(stderr);
}

}  // namespace qm
