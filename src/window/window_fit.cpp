/*
 * Shrinks a wanted window size to the room the work area leaves after the frame, then centres the
 * window in that room.
 */
#include "window/window_fit.h"

#include <algorithm>

namespace qm {

ScreenRect fit_window(int width, int height, const ScreenRect& work_area,
                      const FrameMargins& frame) {
    if (work_area.width <= 0 || work_area.height <= 0) return ScreenRect{0, 0, width, height};
    const int room_x = work_area.width - frame.left - frame.right;
    const int room_y = work_area.height - frame.top - frame.bottom;
    ScreenRect inner;
    inner.width = std::max(1, std::min(width, room_x));
    inner.height = std::max(1, std::min(height, room_y));
    // A 1280-wide area with 8-pixel sides leaves room 1264, so a 1150-wide window gets x = work.x
    // + 8 + 57.
    inner.x = work_area.x + frame.left + std::max(0, (room_x - inner.width) / 2);
    inner.y = work_area.y + frame.top + std::max(0, (room_y - inner.height) / 2);
    return inner;
}

}  // namespace qm
