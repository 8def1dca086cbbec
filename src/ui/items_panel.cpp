// Draws the "Add items:" block: item drop-down, quantity, "Add", and the queued rows.
#include <imgui.h>

#include <string>

#include "ui/action_controls.h"
#include "ui/exact_text_widgets.h"
#include "ui/flow_row.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr float quantity_width = 36.0f;
const char* const game_folder_label = "Game folder\u2026";

void item_combo(AppState& state) {
    combo_exact("##item_choice", state.item_choice, "Choose an item\u2026", [&state] {
        ui::clipped_rows(state.item_catalogue.size(), [&state](std::size_t row) {
            const std::string& name = state.item_catalogue[row].name;
            if (selectable_exact(name, name == state.item_choice)) state.item_choice = name;
        });
    });
}

}  // namespace

void show_items_panel(AppState& state, FrameAction& action) {
    ImGui::Separator();
    ui::text("Add items:");
    if (state.item_catalogue.empty()) {
        const char* notice = "Game folder not found: item features are off.";
        ui::FlowRow row;
        row.next(ImGui::CalcTextSize(notice).x);
        ImGui::AlignTextToFramePadding();
        ui::colored_text(notice, 1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        row.next(ui::button_width(game_folder_label));
        // It reads the game's item table.
        ui::action_button(state, game_folder_label, action, action::ChooseGameFolder{});
        return;
    }
    item_combo(state);

    ImGui::AlignTextToFramePadding();
    ui::text("Qty:");
    ImGui::SameLine();
    ui::number_field("##quantity", state.quantity_input, pt(quantity_width), NumberField::quantity);
    ImGui::SameLine();
    ui::action_button(state, "Add", action, action::AddItem{});

    for (std::size_t p = 0; p < state.pending_items.size(); ++p) {
        const ItemAddition& row = state.pending_items[p];
        const std::string text = std::to_string(row.quantity) + " \u00D7 " + row.item_name;
        ImGui::PushID(static_cast<int>(p));
        ui::text(text);
        ImGui::SameLine();
        ui::action_button(state, "remove", action, action::RemoveItem{p}, ui::ButtonLook::small);
        ImGui::PopID();
    }
}

}  // namespace qm
