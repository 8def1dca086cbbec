#pragma once
// Where the main window opens: its wanted size, shrunk to fit the monitor's work area (the
// screen without task bars and panels) together with its frame, and centred there.
namespace qm {

struct ScreenRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// The frame the window manager draws around the window's inner area.
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The inner area of the window: at most `width` × `height`, frame included inside the work
// area, centred in it. A work area of no size (unknown) leaves the size and gives no place.
ScreenRect fit_window(int width, int height, const ScreenRect& work_area,
                      const FrameMargins& frame);

}  // namespace qm
