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
#include "ui/drag_scroll.h"
#include "ui/flow_row.h"
#include "ui/keys.h"
#include "ui/panels.h"
#include "ui/widgets.h"

namespace qm {
namespace {

constexpr std::array<const char*, 14> column_titles = {"#",   "Name", "Class", "Lv",  "EXP",
                                                       "HP",  "STR",  "MAG",   "DEF", "FOR",
                                                       "DEX", "MAS",  "SPD",   "LCK"};

struct RowColours {
    ImVec4 selected;
    ImVec4 hovered;
};

// A selected row keeps its colour under the pointer and under the controller's focus (which
// ImGui draws as hovered), so the amber focus frame and the selection show at once; an
// unselected row under either is only faintly lit. Stronger than ImGui's own highlight,
// which the row striping nearly hides.
RowColours row_colours(bool selected) {
    ImVec4 highlight = ImGui::GetStyleColorVec4(ImGuiCol_Header);
    highlight.w = std::max(highlight.w, 0.55f);
    ImVec4 hovered = ImGui::GetStyleColorVec4(ImGuiCol_HeaderHovered);
    if (selected) {
        hovered = highlight;
        hovered.w = std::min(1.0f, highlight.w + 0.15f);
    } else {
        hovered.w = 0.2f;
    }
    return {highlight, hovered};
}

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
    const bool selected = state.selected_indices.count(index) > 0;
    const RowColours colours = row_colours(selected);
    ImGui::PushStyleColor(ImGuiCol_Header, colours.selected);
    ImGui::PushStyleColor(ImGuiCol_HeaderHovered, colours.hovered);
    const bool may_select = may_act(state, JobField::selection);
    ImGui::BeginDisabled(!may_select);
    const bool clicked =
        ui::selectable(number.c_str(), selected, ImGuiSelectableFlags_SpanAllColumns);
    ui::note_focus_kind(ui::FocusKind::roster_row);
    if (clicked || (may_select && ui::pad_toggle_pressed())) toggle_row(state, index);
    ImGui::EndDisabled();
    ImGui::PopStyleColor(2);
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

namespace {
// Where the grid began in the panel in the last frame: below the control row, which wraps
// at a large text size.
float grid_top = 0.0f;

// The notice of a loaded save changed on disk, with "Load again" while there is a file to
// read again.
void loaded_file_row(AppState& state, FrameAction& action) {
    const std::string notice = loaded_file_notice(state);
    if (notice.empty()) return;
    ui::FlowRow row;
    row.next(ImGui::CalcTextSize(notice.c_str()).x);
    ImGui::AlignTextToFramePadding();
    ImGui::PushTextWrapPos(0.0f);  // a long name wraps rather than runs out of the panel
    ui::colored_text(notice, 1.0f, 128.0f / 255.0f, 128.0f / 255.0f);
    ImGui::PopTextWrapPos();
    // A save that is gone has nothing to read again.
    if (state.loaded_watch.seen == LoadedFileWatch::Seen::changed) {
        row.next(ui::button_width("Load again"));
        ui::action_button(state, "Load again", action, action::LoadAgain{});
    }
}
}  // namespace

float roster_panel_height(std::size_t rows) {
    const ImGuiStyle& style = ImGui::GetStyle();
    const float row = ImGui::GetTextLineHeight() + style.CellPadding.y * 2.0f;
    const float controls =
        grid_top > 0.0f ? grid_top : style.WindowPadding.y + ImGui::GetFrameHeightWithSpacing();
    // The controls, the header, the rows and room for the sideways scrollbar.
    return controls + row * static_cast<float>(rows + 1) + style.ScrollbarSize +
           style.WindowPadding.y;
}

void show_roster_panel(AppState& state, FrameAction& action) {
    loaded_file_row(state, action);
    // One row that wraps, so that nothing is cut at a large text size.
    ui::FlowRow row;
    {
        // The selection waits while work runs: a Load's result replaces it.
        const ui::JobFieldScope selection(state, JobField::selection);
        const bool may_select = may_act(state, JobField::selection);
        row.next(ui::button_width("Select all"));
        if (ui::button("Select all") || (may_select && ui::select_all_pressed())) {
            select_all_rows(state);
        }
        row.next(ui::button_width("Clear selection"));
        if (ui::button("Clear selection")) clear_selection(state);
    }
    const std::string count = "Selected: " + std::to_string(state.selected_indices.size());
    row.next(ImGui::CalcTextSize(count.c_str()).x);
    ImGui::AlignTextToFramePadding();
    ui::text(count);
    if (state.loaded) {
        // The file the rows, the gold and the selection belong to: the one Preview and WRITE
        // act on, whatever the save list shows.
        const std::string gold = "Gold: " + format_whole(state.loaded_gold);
        row.next(ImGui::CalcTextSize(gold.c_str()).x);
        ImGui::AlignTextToFramePadding();
        ui::text(gold);
        const std::string loaded = "Loaded: " + path_text(state.loaded->source_path.filename());
        row.next(ImGui::CalcTextSize(loaded.c_str()).x);
        ImGui::AlignTextToFramePadding();
        ui::text(loaded);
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
    grid_top = ImGui::GetCursorPosY();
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
        for (int line = clipper.DisplayStart; line < clipper.DisplayEnd; ++line) {
            roster_row(state, static_cast<std::size_t>(line));
        }
    }
    ui::drag_to_scroll();
    ImGui::EndTable();
}

}  // namespace qm
