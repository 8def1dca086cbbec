// Draws the roster table; the selection it changes is app/roster.cpp.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "app/actions.h"
#include "app/loaded_file_watch.h"
#include "app/roster.h"
#include "core/change_set.h"
#include "core/paths.h"
#include "ui/action_controls.h"
#include "ui/controller.h"
#include "ui/keys.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr std::array<const char*, 14> column_titles = {"#",   "Name", "Class", "Lv",  "EXP",
                                                       "HP",  "STR",  "MAG",   "DEF", "FOR",
                                                       "DEX", "MAS",  "SPD",   "LCK"};

void number_cell(std::int64_t value) {
    ImGui::TableNextColumn();
    ui::text(std::to_string(value));
}

void roster_row(AppState& state, std::size_t index) {
    const RosterRow& row = state.roster_rows[index];
    ImGui::TableNextRow();
    ImGui::TableNextColumn();
    ImGui::PushID(static_cast<int>(index));
    const std::string number = std::to_string(index);
    // The "#" cell's selectable reaches across the row: a click anywhere on it toggles the
    // row, and a selected row is highlighted from end to end.
    // Stronger than ImGui's own highlight, which the row striping nearly hides.
    ImVec4 highlight = ImGui::GetStyleColorVec4(ImGuiCol_Header);
    highlight.w = std::max(highlight.w, 0.55f);
    ImGui::PushStyleColor(ImGuiCol_Header, highlight);
    const bool may_select = may_act(state, JobField::selection);
    ImGui::BeginDisabled(!may_select);
    if (ui::selectable(number.c_str(), state.selected_indices.count(index) > 0,
                       ImGuiSelectableFlags_SpanAllColumns) ||
        (may_select && ui::pad_toggle_pressed())) {
        toggle_row(state, index);
    }
    ImGui::EndDisabled();
    ImGui::PopStyleColor();
    ImGui::PopID();
    ImGui::TableNextColumn();
    ui::text(row.name);
    ImGui::TableNextColumn();
    ui::text(row.class_name);  // already UTF-8: the roster converts the stored Latin-1
    number_cell(row.level);
    number_cell(row.exp);
    for (const std::int64_t stat : row.stats) number_cell(stat);
}

}  // namespace

void show_roster_panel(AppState& state, FrameAction& action) {
    if (const std::string notice = loaded_file_notice(state); !notice.empty()) {
        ImGui::AlignTextToFramePadding();
        ui::colored_text(notice, 1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        // A save that is gone has nothing to read again.
        if (state.loaded_watch.seen == LoadedFileWatch::Seen::changed) {
            ImGui::SameLine();
            ui::action_button(state, "Load again", action, action::LoadAgain{});
        }
    }
    {
        // The selection waits while work runs: a Load's result replaces it.
        const ui::JobFieldScope selection(state, JobField::selection);
        const bool may_select = may_act(state, JobField::selection);
        if (ui::button("Select all") || (may_select && ui::select_all_pressed())) {
            select_all_rows(state);
        }
        ImGui::SameLine();
        if (ui::button("Clear selection")) clear_selection(state);
    }
    ImGui::SameLine();
    ui::text("Selected: " + std::to_string(state.selected_indices.size()));
    if (state.loaded) {
        // The file the rows, the gold and the selection belong to: the one Preview and WRITE
        // act on, whatever the save list shows.
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x * 4.0f);
        ui::text("Gold: " + format_whole(state.loaded_gold));
        ImGui::SameLine(0.0f, ImGui::GetStyle().ItemSpacing.x * 4.0f);
        ui::text("Loaded: " + path_text(state.loaded->source_path.filename()));
    }
    if (!state.roster_current) {
        ImGui::PushTextWrapPos(0.0f);
        ui::colored_text(
            "Not current: reading the save again failed (see the status line); these rows show "
            "it as before.",
            1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
        ImGui::PopTextWrapPos();
    }

    // Columns keep the width of their numbers; a narrow panel scrolls sideways instead of
    // cutting "64" down to "6".
    constexpr ImGuiTableFlags flags = ImGuiTableFlags_RowBg | ImGuiTableFlags_ScrollY |
                                      ImGuiTableFlags_ScrollX | ImGuiTableFlags_SizingFixedFit |
                                      ImGuiTableFlags_BordersInnerV;
    if (!ImGui::BeginTable("##roster", static_cast<int>(column_titles.size()), flags)) return;
    ImGui::TableSetupScrollFreeze(0, 1);
    for (const char* title : column_titles) ImGui::TableSetupColumn(title);
    // The controller moves between rows only; LB and RB bring its focus to the rows.
    ImGui::PushItemFlag(ImGuiItemFlags_NoNav | ImGuiItemFlags_NoNavDefaultFocus, true);
    ImGui::TableHeadersRow();
    ImGui::PopItemFlag();
    if (!state.roster_rows.empty()) ui::offer_focus_entry();
    // Only the rows in view are laid out: a frame costs the same at any roster size.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(state.roster_rows.size()));
    while (clipper.Step()) {
        for (int row = clipper.DisplayStart; row < clipper.DisplayEnd; ++row) {
            roster_row(state, static_cast<std::size_t>(row));
        }
    }
    ImGui::EndTable();
}

}  // namespace qm
