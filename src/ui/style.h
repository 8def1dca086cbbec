#pragma once
// The look of the program: ImGui's dark colours, the controller's focus in a colour of its
// own, and every size (paddings, spacing, rounding, scrollbars, the points of ui/metrics.h)
// multiplied by `scale`. Fonts are loaded at their own size (desktop/fonts.h).
namespace qm::ui {

void set_up_style(float scale);

}  // namespace qm::ui
