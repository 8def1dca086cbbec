/*
 * Lays items out left to right, wrapping when the next item would pass the content edge.
 */
#include "ui/flow_row.h"

#include <imgui.h>

namespace qm::ui {

void FlowRow::next(float width) {
    // The first item stays where the cursor already is.
    if (first_) {
        first_ = false;
        return;
    }
    ImGui::SameLine();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (ImGui::GetCursorScreenPos().x + width > right) ImGui::NewLine();
}

}  // namespace qm::ui
