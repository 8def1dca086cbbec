// POSIX: SIGTERM (logout, a system shutting down), SIGHUP (the terminal closed) and SIGINT
// (Ctrl-C) are blocked in every thread and taken by one thread of their own with sigwait, so
// no handler runs in the middle of a write: the request is only noted, and the work stops at
// its next step.
#include <pthread.h>
#include <signal.h>

#include <thread>
#include <utility>

#include "os/stop.h"

namespace qm::os {

void watch_stop_signals(std::function<void()> on_stop) {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGHUP, SIGINT}) sigaddset(&signals, signal);
    if (::pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals, on_stop = std::move(on_stop)] {
        for (;;) {
            int signal = 0;
            if (::sigwait(&signals, &signal) != 0) continue;
            request_stop();
            if (on_stop) on_stop();
        }
    }).detach();
}

void stopped_work_ended() {}

}  // namespace qm::os
