// Draws the "Edit" form: heading, grammar line, Gold, Apply to and the stat grid.
#include <imgui.h>

#include <string>

#include "core/save_model.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

// Wide enough for "+100"; with its "−" and "+" two cells of the grid fit the panel's least
// width.
constexpr float stat_field_width = 48.0f;

void grid_cell(const std::string& label, std::string& text) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ui::text(label + ":");
    ImGui::TableNextColumn();
    ui::number_field(("##" + label).c_str(), text, pt(stat_field_width), NumberField::amount);
}

void stat_grid(AppState& state) {
    if (!ImGui::BeginTable("##stat_grid", 4, ImGuiTableFlags_SizingFixedFit)) return;
    for (std::size_t i = 0; i < stat_count; ++i) {
        grid_cell(std::string(stat_display_order[i]), state.stat_inputs[i]);
    }
    // LCK stands alone in its row; Level and EXP share the last one.
    ImGui::TableNextRow();
    grid_cell("Level", state.level_input);
    grid_cell("EXP", state.exp_input);
    ImGui::EndTable();
}

}  // namespace

void show_change_form_panel(AppState& state) {
    ui::heading("Edit");
    ImGui::PushTextWrapPos(0.0f);
    ui::text("Blank = unchanged. 40 = set to 40; +10 / -5 = add / subtract.");
    ImGui::PopTextWrapPos();

    ImGui::AlignTextToFramePadding();
    ui::text("Gold:");
    ImGui::SameLine();
    ui::number_field("##gold", state.gold_input, pt(90), NumberField::amount);

    ImGui::AlignTextToFramePadding();
    ui::text("Apply to:");
    ImGui::SameLine();
    if (ui::radio("selected", !state.whole_team)) state.whole_team = false;
    ImGui::SameLine();
    if (ui::radio("whole team", state.whole_team)) state.whole_team = true;

    stat_grid(state);
}

}  // namespace qm
