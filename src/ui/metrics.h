#pragma once
// Sizes in the program are given in points; the monitor's content scale turns them into
// ImGui units (pixels on X11 and Windows).
namespace qm {

void set_ui_scale(float scale);
float ui_scale();
inline float pt(float points) {
    return points * ui_scale();
}

// From the Deck's scale (1.25) up, the controls a finger steps with are made for it: at least
// 36 × 36 px at that scale (about 4 mm on the Deck's screen), with 8 px between them.
inline constexpr float touch_from_scale = 1.25f;
inline constexpr float touch_side_points = 29.0f;
inline constexpr float touch_gap_points = 6.5f;
inline bool touch_scale() {
    return ui_scale() >= touch_from_scale - 0.001f;
}

}  // namespace qm
