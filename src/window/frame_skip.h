#pragma once
// Which built frames reach the screen. Building a frame (the frame function and
// ImGui::Render) is cheap; rendering its pixels and swapping buffers is what costs. The event
// loop builds frames after each event until the picture settles, and renders and swaps a
// built frame only when its picture differs from the one on screen, or when the window
// system may have lost or scaled what is on screen (exposed, resized, restored). Every frame
// that is rendered is drawn whole, so the screen always holds a complete picture.
// Pure decisions and counters: the event loop feeds them events and pictures, whatever the
// GL back end.
#include <imgui.h>

#include <cstdint>
#include <optional>

namespace qm {

// A hash of everything a frame draws: the display's position, size and scale, and for every
// draw command its clip rectangle, texture, offsets, element count and callback, then the
// vertices and indices. Equal hashes mean an equal picture.
std::uint64_t picture_hash(const ImDrawData& data);

struct FramePacer {
    int frames_to_build = 0;       // frames still to build for the last event
    int extra_frames = 0;          // frames added since that event because the picture changed
    bool screen_lost = true;       // the screen may not hold the last picture drawn
    std::uint64_t last_built = 0;  // picture of the last frame built
    std::uint64_t on_screen = 0;   // picture of the last frame drawn
    int last_cursor = 0;           // the mouse cursor shape the last frame built asked for
    // Counts for measuring (diagnostics/frame_log.h).
    std::uint64_t events = 0;
    std::uint64_t quiet_moves = 0;  // of the events, moves that needed no frame
    std::uint64_t built = 0;
    std::uint64_t drawn = 0;
};

// ImGui needs a few frames after an input to settle; after that, frames go on while the
// picture or the mouse cursor's shape still changes, up to a limit. A click's action runs
// after the panels are drawn and may open a window, which ImGui hides for its first frame
// while it measures it: three frames. A move of the pointer shows its hover in the same
// frame (a tooltip, hidden in its first frame, comes with a hover that changed the picture):
// one. A drag's result shows one frame later: two.
inline constexpr int settle_frames = 3;
inline constexpr int pointer_settle_frames = 1;
inline constexpr int drag_settle_frames = 2;
inline constexpr int max_extra_frames = 30;

// The pointer moved; `dragging` while a mouse button is held.
void pointer_moved(FramePacer& pacer, bool dragging);
// The pointer moved where the last frame built shows the same (window/hover_spot.h): counted,
// and the loop's wake-up for it builds no frame.
void pointer_stayed(FramePacer& pacer);
// Any other input: buttons, wheel, keys, text, focus, the pointer entering or leaving,
// dropped files.
void input_arrived(FramePacer& pacer);
// The window system exposed, resized, rescaled or restored the window: the next frame built
// is drawn whatever its picture.
void screen_lost(FramePacer& pacer);
// The loop woke from its sleep: at least one frame, even without an event (the caret's
// timer, or another thread's glfwPostEmptyEvent when its work changed the picture).
void woke_up(FramePacer& pacer);
// The window is minimised: nothing is built until the next event.
void window_hidden(FramePacer& pacer);

inline bool wants_frame(const FramePacer& pacer) {
    return pacer.frames_to_build > 0;
}
// After a frame was built with this picture, asking for this mouse cursor shape: true when it
// must be rendered and swapped. (The GLFW back end sets the shape a frame asked for when the
// next frame begins, so a new shape takes one more frame.)
bool frame_built(FramePacer& pacer, std::uint64_t picture, int cursor = 0);

// Seconds from a text caret animation time (ImGui's CursorAnim: at most 0 right after a key,
// then shown for 0.8 s of every 1.2 s) to the next time the caret shows or hides.
double seconds_to_caret_change(float cursor_anim);
// How long the loop may sleep before the caret of the focused text field needs a new frame;
// nothing when no caret blinks.
std::optional<double> caret_wait_seconds();

}  // namespace qm
