#pragma once
// "Preview changes": what a write would change, shown in the preview box; nothing is written.
#include <string>
#include <vector>

#include "app/state.h"

namespace qm {

// Change lines as the preview box shows them: joined by line feeds.
std::string join_lines(const std::vector<std::string>& lines);
// The Preview changes action: fresh read of the source, change lines into the preview box.
void preview_changes(AppState& state);

}  // namespace qm
