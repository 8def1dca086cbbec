// Draws the change panel: the preview box, the write-mode row, "Preview changes" and
// "WRITE". What WRITE does is app/write.cpp.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>

#include "ui/action_controls.h"
#include "ui/controller.h"
#include "ui/exact_text_widgets.h"
#include "ui/flow_row.h"
#include "ui/glyph_use.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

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
    combo_exact("##new_file_choice", state.new_file_name, "", [&state] {
        ui::clipped_rows(state.name_suggestions.size(), [&state](std::size_t row) {
            const std::string& name = state.name_suggestions[row];
            if (selectable_exact(name, name == state.new_file_name)) state.new_file_name = name;
        });
    });
}

// The wrapping row: "Save as NEW file …" radio, name drop-down, name field, "Overwrite …" radio.
void write_mode_row(AppState& state) {
    ui::FlowRow row;
    row.next(radio_width(new_file_label));
    if (ui::radio(new_file_label, state.save_as_new)) state.save_as_new = true;
    row.next(pt(name_combo_width));
    name_combo(state);
    row.next(pt(name_field_width));
    ui::text_field("##new_file_name", state.new_file_name, pt(name_field_width));
    row.next(radio_width(overwrite_label));
    if (ui::radio(overwrite_label, !state.save_as_new)) state.save_as_new = false;
}

}  // namespace

float write_panel_least_width() {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float buttons =
        ui::button_width("Preview changes") + style.ItemSpacing.x + ui::button_width("WRITE");
    const float widest =
        std::max({radio_width(new_file_label), radio_width(overwrite_label),
                  pt(name_combo_width) + style.ItemSpacing.x + pt(name_field_width), buttons});
    return widest + style.WindowPadding.x * 2.0f + style.ScrollbarSize;
}

void show_write_panel(AppState& state, FrameAction& action, int preview_rows) {
    ui::text("Change preview:");
    const ImGuiStyle& style = ImGui::GetStyle();
    const float box_height =
        ImGui::GetTextLineHeight() * static_cast<float>(preview_rows) + style.FramePadding.y * 2.0f;
    // Read only, so the controller's focus passes it by on its way to the write controls.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus, true);
    ui::note_text(state.preview_text);
    ImGui::InputTextMultiline("##preview", &state.preview_text, ImVec2(-FLT_MIN, box_height),
                              ImGuiInputTextFlags_ReadOnly);
    ImGui::PopItemFlag();
    // The write mode and the name are read when WRITE's reading ends: they wait for the work.
    {
        const ui::JobFieldScope write_mode(state, JobField::write_mode);
        write_mode_row(state);
    }
    // The controller's Y is "Preview changes" too; the door refuses it as it does the button.
    if (ui::action_button(state, "Preview changes", action, action::PreviewChanges{}) ||
        ui::pad_preview_pressed()) {
        action = action::PreviewChanges{};
    }
    ImGui::SameLine();
    ui::action_button(state, "WRITE", action, action::Write{});
}

}  // namespace qm
