#pragma once
// Sizes in the program are given in points; the monitor's content scale turns them into
// ImGui units (pixels on X11 and Windows).
namespace qm {

void set_ui_scale(float scale);
float ui_scale();
inline float pt(float points) {
    return points * ui_scale();
}

}  // namespace qm
