// What both sides share: the stop request itself.
#include <atomic>

#include "os/stop.h"

namespace qm::os {
namespace {

std::atomic<bool> stopping{false};

}  // namespace

bool stop_requested() {
    return stopping.load();
}

void request_stop() {
    stopping.store(true);
}

}  // namespace qm::os
