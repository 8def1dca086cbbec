#include "diagnostics/frame_log.h"

#include <chrono>

namespace qm {

void log_going_to_sleep(FrameLog& log, const FrameCounts& counts) {
    // The counts only grow: an equal sum is an equal line.
    const std::uint64_t sum = counts.events + counts.built + counts.drawn;
    if (log.out == nullptr || sum == log.reported_sum) return;
    log.reported_sum = sum;
    std::fprintf(log.out, "frames\t%llu\t%llu\t%llu\n",
                 static_cast<unsigned long long>(counts.events),
                 static_cast<unsigned long long>(counts.built),
                 static_cast<unsigned long long>(counts.drawn));
    std::fflush(log.out);
}

void log_frame_built(FrameLog& log) {
    if (log.out == nullptr) return;
    const std::chrono::duration<double> now = std::chrono::steady_clock::now().time_since_epoch();
    std::fprintf(log.out, "frame_time\t%.6f\n", now.count());
    std::fflush(log.out);
}

}  // namespace qm
