// Draws the preset row; the presets themselves are app/presets.cpp.
#include <imgui.h>

#include "ui/flow_row.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {

void show_presets_panel(FrameAction& action) {
    ui::FlowRow row;
    row.next(ui::button_width("Less grind preset"));
    if (ui::button("Less grind preset")) action = action::LessGrindPreset{};
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", "+10,000 gold and EXP 99, so the game levels your units itself");
    }
    row.next(ui::button_width("Tank preset"));
    if (ui::button("Tank preset")) action = action::TankPreset{};
    row.next(ui::button_width("Clear form"));
    if (ui::button("Clear form")) action = action::ClearForm{};
}

}  // namespace qm
