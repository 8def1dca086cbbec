// Draws the write-mode row of the change panel.
#include <imgui.h>

#include "main/exact_text_widgets.h"
#include "main/flow_row.h"
#include "main/ui_metrics.h"
#include "main/widget_dump.h"
#include "main/widgets.h"
#include "main/write_panel.h"

namespace qm {
namespace {

// Widths in points, passed through pt before use.
constexpr float name_field_width = 110.0f;
constexpr float name_combo_width = 120.0f;
const char* const new_file_label = "Save as NEW file (safe, recommended):";
const char* const overwrite_label = "Overwrite the source file (with backup)";

float radio_width(const char* label) {
    return ImGui::GetFrameHeight() + ImGui::GetStyle().ItemInnerSpacing.x +
           ImGui::CalcTextSize(label).x;
}

void name_combo(AppState& state) {
    ImGui::SetNextItemWidth(pt(name_combo_width));
    // A closed combo returns false here and must not reach EndCombo.
    if (!begin_combo_exact("##new_file_choice", state.new_file_name)) return;
    for (std::size_t i = 0; i < state.name_suggestions.size(); ++i) {
        const std::string& name = state.name_suggestions[i];
        // The index as ID keeps two equal names apart.
        ImGui::PushID(static_cast<int>(i));
        if (selectable_exact(name, name == state.new_file_name)) state.new_file_name = name;
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

}  // namespace

void show_write_mode_row(AppState& state) {
    // Drawn every frame from the first one on; the Xvfb drive test needs widget positions.
    install_widget_dump_if_requested();
    ui::FlowRow row;
    row.next(radio_width(new_file_label));
    // Both radios read save_as_new: a click on one sets it, and the other shows its opposite.
    if (ui::radio(new_file_label, state.save_as_new)) state.save_as_new = true;
    row.next(pt(name_combo_width));
    name_combo(state);
    row.next(pt(name_field_width));
    ui::text_field("##new_file_name", state.new_file_name, pt(name_field_width));
    row.next(radio_width(overwrite_label));
    if (ui::radio(overwrite_label, !state.save_as_new)) state.save_as_new = false;
}

}  // namespace qm
