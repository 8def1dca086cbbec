// Draws the "Edit" form: heading, grammar line, Gold, Apply to and the stat grid.
#include <imgui.h>

#include <algorithm>
#include <string>

#include "core/save_model.h"
#include "ui/flow_row.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

// Room for "+250" in a stat, level or EXP field, and for an 11-digit gold amount.
constexpr int stat_characters = 4;
constexpr int gold_characters = 11;

struct Cell {
    std::string label;
    std::string* text;
};

void grid_cell(const Cell& cell) {
    ImGui::TableNextColumn();
    ImGui::AlignTextToFramePadding();
    ui::text(cell.label + ":");
    ImGui::TableNextColumn();
    ui::number_field(("##" + cell.label).c_str(), *cell.text, stat_characters, NumberField::amount);
}

// The widest label of a grid column: the stats at even (or odd) places, then Level (or EXP).
float label_width(std::size_t first, const char* last) {
    float widest = ImGui::CalcTextSize(last).x;
    for (std::size_t i = first; i < stat_count; i += 2) {
        const std::string label = std::string(stat_display_order[i]) + ":";
        widest = std::max(widest, ImGui::CalcTextSize(label.c_str()).x);
    }
    return widest;
}

float cell_padding() {
    return pt(2.0f);
}

// The width of the stat grid with two stats to a row.
float two_stats_width() {
    const float field = ui::number_field_width(stat_characters);
    // Cells are padded on both sides where they meet, not at the table's edges.
    return label_width(0, "Level:") + label_width(1, "EXP:") + field * 2.0f + cell_padding() * 6.0f;
}

// Two stats to a row where the panel is wide enough, else one; LCK alone in its row, Level
// and EXP in the last one (in one column: one after the other).
void stat_grid(AppState& state) {
    const float padding = cell_padding();
    const int columns = ImGui::GetContentRegionAvail().x >= two_stats_width() ? 2 : 1;
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding,
                        ImVec2(padding, ImGui::GetStyle().CellPadding.y));
    if (ImGui::BeginTable("##stat_grid", columns * 2, ImGuiTableFlags_SizingFixedFit)) {
        for (std::size_t i = 0; i < stat_count; ++i) {
            grid_cell({std::string(stat_display_order[i]), &state.stat_inputs[i]});
        }
        ImGui::TableNextRow();
        grid_cell({"Level", &state.level_input});
        grid_cell({"EXP", &state.exp_input});
        ImGui::EndTable();
    }
    ImGui::PopStyleVar();
}

float radio_width(const char* label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label).x;
}

}  // namespace

float change_form_two_stats_width() {
    const ImGuiStyle& style = ImGui::GetStyle();
    // A little more: the panel's width is rounded to whole pixels.
    return two_stats_width() + style.WindowPadding.x * 2.0f + style.ScrollbarSize + pt(2.0f);
}

void show_change_form_panel(AppState& state) {
    ui::heading("Edit");
    ImGui::PushTextWrapPos(0.0f);
    ui::text("Blank = unchanged. 40 = set to 40; +10 / -5 = add / subtract.");
    ImGui::PopTextWrapPos();

    ui::FlowRow gold;
    gold.next(ImGui::CalcTextSize("Gold:").x);
    ImGui::AlignTextToFramePadding();
    ui::text("Gold:");
    gold.next(ui::number_field_width(gold_characters));
    ui::number_field("##gold", state.gold_input, gold_characters, NumberField::amount);

    ui::FlowRow target;
    target.next(ImGui::CalcTextSize("Apply to:").x);
    ImGui::AlignTextToFramePadding();
    ui::text("Apply to:");
    target.next(radio_width("selected"));
    if (ui::radio("selected", !state.whole_team)) state.whole_team = false;
    target.next(radio_width("whole team"));
    if (ui::radio("whole team", state.whole_team)) state.whole_team = true;

    stat_grid(state);
}

}  // namespace qm
