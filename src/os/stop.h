#pragma once
// Logout, a closed terminal and Ctrl-C ask the program to stop instead of killing it (POSIX:
// SIGTERM, SIGHUP, SIGINT; Windows: the console's close, logoff and shutdown events and
// Ctrl-C, and the session's end). Long work asks stop_requested() between its steps: a write
// stops before its rename, a backup or a restore before its next file, each removing what it
// made half-way, and the program ends once its work has (stop_posix.cpp, stop_windows.cpp).
#include <functional>

namespace qm::os {

// What work that stopped for a stop request says.
inline constexpr const char* stopped_message = "Stopped: Quillmere is closing.";

bool stop_requested();
void request_stop();

// Catches the stop signals from now on: each sets stop_requested() and calls `on_stop` on a
// thread of its own (to wake the event loop). Call it once, before any other thread starts,
// so that every thread leaves the signals to it.
void watch_stop_signals(std::function<void()> on_stop);
// The program's work has ended after a stop request: on Windows a console event that waits
// for it lets the system end the program now. Nothing on POSIX.
void stopped_work_ended();

}  // namespace qm::os
