// Draws the preset row; the presets themselves are app/presets.cpp.
#include <imgui.h>

#include "ui/action_controls.h"
#include "ui/flow_row.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {

// Each button first reserves its width in the flow row, so the row wraps before a button that
// would not fit.
void show_presets_panel(const AppState& state, FrameAction& action) {
    ui::FlowRow row;
    row.next(ui::button_width("Less grind preset"));
    // This records the preset's action for after the panels. The tooltip below belongs to this
    // button because it is the last item drawn.
    ui::action_button(state, "Less grind preset", action, action::LessGrindPreset{});
    if (ImGui::IsItemHovered()) {
        ImGui::SetTooltip("%s", "+10,000 gold and EXP 99, so the game levels your units itself");
    }
    row.next(ui::button_width("Tank preset"));
    ui::action_button(state, "Tank preset", action, action::TankPreset{});
    row.next(ui::button_width("Clear form"));
    ui::action_button(state, "Clear form", action, action::ClearForm{});
}

}  // namespace qm
