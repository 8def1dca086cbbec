// Draws the "Add items:" block: item drop-down, quantity, "Add", and the queued rows.
#include <imgui.h>

#include <optional>
#include <string>

#include "ui/action_controls.h"
#include "ui/exact_text_widgets.h"
#include "ui/flow_row.h"
#include "ui/metrics.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

// The quantity field's width in characters. It is used both to reserve room in the row and to size
// the field, so the two agree.
constexpr int quantity_characters = 2;
const char* const game_folder_label = "Game folder\u2026";

void item_combo(AppState& state) {
    combo_exact("##item_choice", state.item_choice, "Choose an item\u2026", [&state] {
        // The chosen item's line is drawn even out of view: the list opens on it.
        const CatalogueItem* chosen = find_item(state.item_catalogue, state.item_choice);
        // Finds the chosen item's row index by pointer difference into item_catalogue, so that
        // clipped_rows keeps that row drawn. With no choice, or a name not in the catalogue, this
        // is nullopt.
        const std::optional<std::size_t> keep =
            chosen ? std::optional<std::size_t>(
                         static_cast<std::size_t>(chosen - state.item_catalogue.data()))
                   : std::nullopt;
        ui::clipped_rows(
            state.item_catalogue.size(),
            [&state](std::size_t row) {
                const std::string& name = state.item_catalogue[row].name;
                if (selectable_exact(name, name == state.item_choice)) state.item_choice = name;
            },
            keep);
    });
}

}  // namespace

void show_items_panel(AppState& state, FrameAction& action) {
    ImGui::Separator();
    ui::text("Add items:");
    // With an empty catalogue the block becomes a notice and a folder button. It returns before
    // the combo, the quantity field and the queued rows.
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

    ui::FlowRow row;
    row.next(ImGui::CalcTextSize("Qty:").x);
    ImGui::AlignTextToFramePadding();
    ui::text("Qty:");
    row.next(ui::number_field_width(quantity_characters));
    ui::number_field("##quantity", state.quantity_input, quantity_characters,
                     NumberField::quantity);
    row.next(ui::button_width("Add"));
    ui::action_button(state, "Add", action, action::AddItem{});

    // Each queued addition gets one line with a remove button that carries its index p. PushID(p)
    // keeps the identical "remove" labels apart.
    for (std::size_t p = 0; p < state.pending_items.size(); ++p) {
        const ItemAddition& row = state.pending_items[p];
        // For example, a quantity of 3 shows as "3 × " followed by the item's name.
        const std::string text = std::to_string(row.quantity) + " \u00D7 " + row.item_name;
        ImGui::PushID(static_cast<int>(p));
        ui::text(text);
        ImGui::SameLine();
        ui::action_button(state, "remove", action, action::RemoveItem{p}, ui::ButtonLook::small);
        ImGui::PopID();
    }
}

}  // namespace qm
