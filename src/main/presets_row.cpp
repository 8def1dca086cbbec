/*
 * Draws three buttons on one line; each click records its action for the frame, a later one
 * replacing an earlier, and only the first has a tooltip.
 */
#include <imgui.h>

#include "main/presets.h"
#include "main/widgets.h"

namespace qm {

void show_presets_row(FrameAction& action) {
    if (ui::button("Less grind preset")) action = action::LessGrindPreset{};
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", "+10,000 gold and EXP 99, so the game levels your units itself");
    }
    ImGui::SameLine();
    if (ui::button("Tank preset")) action = action::TankPreset{};
    ImGui::SameLine();
    if (ui::button("Clear form")) action = action::ClearForm{};
}

}  // namespace qm
