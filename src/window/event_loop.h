#pragma once
// The window's event loop and all it keeps between frames, in one record. GLFW's callbacks
// reach it through the window's user pointer; the work's thread through wake_from_work.
//
// The loop sleeps in the window system until something happens, builds frames after each
// event until the picture settles, and renders and swaps only a changed picture or one the
// window system lost (window/frame_skip.h). While a gamepad is connected it wakes about 30
// times a second to read it (window/gamepad_poll.h).
#include <atomic>
#include <filesystem>
#include <vector>

#include "app/state.h"
#include "desktop/renderer.h"
#include "diagnostics/frame_log.h"
#include "diagnostics/stand_in_gamepad.h"
#include "window/frame_skip.h"
#include "window/gamepad_poll.h"
#include "window/hover_spot.h"

struct GLFWwindow;

namespace qm {

struct WindowLoop {
    GLFWwindow* window = nullptr;
    Renderer renderer;
    FramePacer pacer;
    GamepadPoll gamepads;
    HoverSpot hover;  // where the pointer may move without a frame, from the last frame built
    // Set by the work's thread before it posts its empty event: with a gamepad connected, a
    // wake-up near a poll's end would otherwise pass for the poll and build no frame.
    std::atomic<bool> work_woke{false};
    bool iconified = false;   // kept from the callback: asking the window system costs a round trip
    double last_built = 0.0;  // glfwGetTime() when the last frame was built
    std::vector<std::filesystem::path> dropped;  // since the last turn of the loop
    // How the window's units and pixels relate to points (window/open_window.cpp): what the
    // style and the font are made for, with the text size (ui/text_size.h).
    float content_scale = 1.0f;
    float framebuffer_scale = 1.0f;
    StandInGamepad stand_in;  // test-only
    FrameLog frame_log;       // test-only
};

// Points the window's callbacks at the loop; before ImGui installs its own, which chain to
// these.
void watch_events(WindowLoop& loop);

// From the work's thread: the loop builds a frame, whatever it was waiting for.
void wake_from_work(WindowLoop& loop);

// Runs until the window is asked to close or the program to stop (os/stop.h). Dropped files go to
// open_dropped_files; the window is shown with its first frame.
void run_event_loop(WindowLoop& loop, AppState& state);

}  // namespace qm
