/*
 * Writes the event loop's counts and frame times as tab-separated lines, flushing each one at once
 * so that a script reading the stream sees it straight away. A null `out` makes every function
 * return without writing.
 */
#include "diagnostics/frame_log.h"

#include <chrono>

namespace qm {

void log_going_to_sleep(FrameLog& log, const FrameCounts& counts) {
    // The counts only grow: an equal sum is an equal line.
    const std::uint64_t sum = counts.events + counts.built + counts.drawn;
    // reported_sum starts at ~0, which the sum of fresh counts does not equal, so the first call
    // writes a line even when all three counts are zero.
    if (log.out == nullptr || sum == log.reported_sum) return;
    log.reported_sum = sum;
    std::fprintf(log.out, "frames\t%llu\t%llu\t%llu\n",
                 static_cast<unsigned long long>(counts.events),
                 static_cast<unsigned long long>(counts.built),
                 static_cast<unsigned long long>(counts.drawn));
    std::fflush(log.out);
}

namespace {

void log_time(FrameLog& log, const char* what) {
    if (log.out == nullptr) return;
    // Seconds since the steady clock's epoch: only the differences between lines carry meaning.
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(log.out, "%s\t%.6f\n", what, now.count());
    std::fflush(log.out);
}

}  // namespace

void log_frame_built(FrameLog& log) {
    log_time(log, "frame_time");
}

void log_frame_drawn(FrameLog& log) {
    log_time(log, "frame_drawn");
}

}  // namespace qm
