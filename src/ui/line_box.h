#pragma once
// Lines of text in a scrolling box, for the lines a question lists. Each line is reported to
// the item probe under its text (the widget dump and the tests read them), only the lines in
// view are laid out, and the box is no stop of the controller's focus: while the focus is on
// its window's buttons, the D-pad's up and down (and the stick) scroll it.
#include <string>
#include <vector>

#include "ui/widgets.h"

namespace qm::ui {

// As large as the lines, at least `limits.min_width` wide and at most `limits.max_width` ×
// `limits.max_height` (ImGui units); long lines scroll sideways.
void line_box(const char* id, const std::vector<std::string>& lines, const BoxLimits& limits);

}  // namespace qm::ui
