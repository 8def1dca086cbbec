// Draws the write-mode row of the change panel.
#include <imgui.h>
#include <imgui_stdlib.h>

#include "main/exact_text_widgets.h"
#include "main/write_panel.h"

namespace qm {
namespace {

constexpr float name_field_width = 110.0f;
constexpr float name_combo_width = 120.0f;

// Keeps the next widget on this line when it fits, else starts a new line.
void same_line_if_fits(float next_width) {
    const float spacing = ImGui::GetStyle().ItemSpacing.x;
    const float right_edge = ImGui::GetItemRectMax().x + spacing + next_width;
    const float limit = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    if (right_edge <= limit) ImGui::SameLine();
}

float radio_width(const char* label) {
    const ImGuiStyle& style = ImGui::GetStyle();
    return ImGui::GetFrameHeight() + style.ItemInnerSpacing.x + ImGui::CalcTextSize(label).x;
}

void name_combo(AppState& state) {
    if (!begin_combo_exact("##new_file_choice", state.new_file_name)) return;
    for (std::size_t i = 0; i < state.name_suggestions.size(); ++i) {
        const std::string& name = state.name_suggestions[i];
        ImGui::PushID(static_cast<int>(i));
        if (selectable_exact(name, name == state.new_file_name)) state.new_file_name = name;
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

}  // namespace

void show_write_mode_row(AppState& state) {
    const char* new_label = "Save as NEW file (safe, recommended):";
    const char* overwrite_label = "Overwrite the source file (with backup)";
    if (ImGui::RadioButton(new_label, state.save_as_new)) state.save_as_new = true;

    const float combo_width = name_combo_width;
    same_line_if_fits(combo_width);
    ImGui::SetNextItemWidth(combo_width);
    name_combo(state);

    same_line_if_fits(name_field_width);
    ImGui::SetNextItemWidth(name_field_width);
    ImGui::InputText("##new_file_name", &state.new_file_name);

    same_line_if_fits(radio_width(overwrite_label));
    if (ImGui::RadioButton(overwrite_label, !state.save_as_new)) state.save_as_new = false;
}

}  // namespace qm
