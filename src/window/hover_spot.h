#pragma once
// Where the pointer may move without a new frame. A frame built with the pointer on a widget
// shows that widget hovered; while the pointer stays within the widget, with no button held,
// nothing dragged, no popup or tooltip open and no window over the widget, a frame built
// anew would show the same picture, so a move there builds none. Every other move builds
// frames as before (window/frame_skip.h).
// Pure decisions; read_frame_hover gathers their input from ImGui after a frame is built.

namespace qm {

struct SpotRect {
    float min_x = 0, min_y = 0, max_x = 0, max_y = 0;
};

// What a built frame says about the pointer.
struct FrameHover {
    unsigned hovered_id = 0;  // ImGui's hovered widget at the frame's end
    unsigned probed_id = 0;   // the probed widget that was hovered as it was drawn
    SpotRect probed_rect;     // its rectangle, clipped
    bool button_down = false;
    bool item_active = false;  // a widget held, a text field being edited
    bool drag_drop = false;
    bool popup_open = false;       // a drop-down, a menu, a modal
    bool tooltip = false;          // follows the pointer
    bool nav_highlight = false;    // the controller's focus is shown
    bool overlap_allowed = false;  // the hovered widget lets later widgets take the hover
    bool covered = false;          // a window over the hovered one reaches the rectangle
};

// The spot a move may stay in without a frame: `quiet` false when every move builds.
struct HoverSpot {
    bool quiet = false;
    SpotRect rect;
};

HoverSpot hover_spot(const FrameHover& frame);
// A move to (x, y): false only within a quiet spot with no button down.
bool move_needs_frame(const HoverSpot& spot, double x, double y, bool button_down);

// ImGui's state after the frame just built (ImGui::Render done).
FrameHover read_frame_hover();

}  // namespace qm
