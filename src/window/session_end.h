#pragma once
// The session ending under the window (Windows: logging off or shutting down sends the window
// WM_ENDSESSION, and the program is ended once the window has answered it): `finish` runs
// first, on the window's thread, after a stop request (os/stop.h), so that a running write
// ends whole or stops before its rename. On POSIX the session's end arrives as SIGTERM or
// SIGHUP, which os::watch_stop_signals takes; nothing is needed here.
#include <functional>

struct GLFWwindow;

namespace qm {

void finish_before_session_end(GLFWwindow* window, std::function<void()> finish);

}  // namespace qm
