// Windows: the console's events (Ctrl-C, Ctrl-Break, its window closed, logoff, shutdown)
// arrive on a thread of the system's; the request is noted there. For the last three the
// system ends the program once the handler returns, so the handler waits (a few seconds at
// most, as the system allows) for the program to say its work has ended. A window's end of
// the session is the desktop side's (desktop/session_end.h).
#include "os/common_windows.h"  // first: windows.h

#include <atomic>
#include <utility>

#include "os/stop.h"

namespace qm::os {
namespace {

std::function<void()>& stop_callback() {
    static std::function<void()> callback;
    return callback;
}

std::atomic<bool> work_ended{false};

BOOL WINAPI console_event(DWORD event) {
    request_stop();
    if (stop_callback()) stop_callback()();
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT) return TRUE;
    // Closed, logged off or shut down: ended once this returns.
    for (int waited = 0; waited < 450 && !work_ended.load(); ++waited) ::Sleep(10);
    return TRUE;
}

}  // namespace

void watch_stop_signals(std::function<void()> on_stop) {
    stop_callback() = std::move(on_stop);
    ::SetConsoleCtrlHandler(console_event, TRUE);
}

void stopped_work_ended() {
    work_ended.store(true);
}

}  // namespace qm::os
