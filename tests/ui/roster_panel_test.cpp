// The roster as a player uses it: whole rows to click and see selected, Ctrl+A, the gold
// above it, and numbers that scroll rather than shrink in a narrow window.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "app/load.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "ui/panels.h"

namespace qm::test {
namespace {

struct RosterPanel : ::testing::Test {
    TempDir dir;
    AppState state;
    void SetUp() override {
        SaveSpec shape;
        shape.characters.assign(31, CharacterSpec{});
        shape.characters[3].stats[8] = 64;  // LCK
        dir.write("Save1.ini", save_text(shape));
        state = started_state(dir.path());
    }
};

ImGuiTable* roster_table() {
    ImGuiWindow* central = HeadlessUi::window("##central_panel");
    return central ? ImGui::TableFindByID(central->GetIDNoKeepAlive("##roster")) : nullptr;
}

TEST_F(RosterPanel, AClickAnywhereOnARowTogglesItAndTheHighlightSpansTheRow) {
    HeadlessUi ui;
    ui.frames(state, 2);
    ui.click(state, "Load", "##top_panel");
    ui.frames(state, 2);
    const ProbedItem* row = ui.find("3", "##central_panel");
    ASSERT_TRUE(row);
    const ImGuiTable* table = roster_table();
    ASSERT_TRUE(table);
    // The row's selectable, and so its highlight, reaches from the first column to the last.
    EXPECT_LT(row->min.x, table->Columns[0].MaxX);
    EXPECT_GE(row->max.x, table->Columns[13].MaxX - 1);

    const ImVec2 lck_cell((table->Columns[13].MinX + table->Columns[13].MaxX) / 2,
                          (row->min.y + row->max.y) / 2);
    const ImVec2 name_cell((table->Columns[1].MinX + table->Columns[1].MaxX) / 2, lck_cell.y);
    ui.click_at(state, lck_cell);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{3});
    ui.click_at(state, name_cell);
    EXPECT_TRUE(state.selected_indices.empty());
    ui.click_at(state, name_cell);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{3});
}

TEST_F(RosterPanel, CtrlASelectsAllRowsOnlyWhenTheRosterHasFocus) {
    HeadlessUi ui;
    ui.frames(state, 2);
    ui.click(state, "Load", "##top_panel");
    ui.frames(state, 2);

    ui.click(state, "##gold", "##edit_panel");  // typing: Ctrl+A belongs to the field
    ui.key(state, ImGuiKey_A, true);
    EXPECT_TRUE(state.selected_indices.empty());

    ui.click(state, "2", "##central_panel");
    ui.key(state, ImGuiKey_A, true);
    EXPECT_EQ(state.selected_indices.size(), 31u);
    ui.click(state, "Clear selection", "##central_panel");
    ui.key(state, ImGuiKey_A);  // A alone does nothing
    EXPECT_TRUE(state.selected_indices.empty());
}

TEST_F(RosterPanel, GoldShowsAboveTheRosterOnceASaveIsLoaded) {
    const auto roster_text = [this] {
        return rendered_text([&] {
            FrameAction ignored;
            show_roster_panel(state, ignored);
        });
    };
    HeadlessUi ui;
    EXPECT_EQ(roster_text().find("Gold:"), std::string::npos);
    load_selected_save(state);
    const std::string text = roster_text();
    EXPECT_NE(text.find("Selected: 0 Gold: 12500"), std::string::npos) << text;
}

// A narrow window: the table scrolls sideways and every column keeps its numbers whole.
TEST_F(RosterPanel, ANarrowWindowScrollsTheRosterInsteadOfSqueezingIt) {
    HeadlessUi ui(ImVec2(560, 700));
    load_selected_save(state);
    ui.frames(state, 3);
    const ImGuiTable* table = roster_table();
    ASSERT_TRUE(table);
    EXPECT_TRUE(table->InnerWindow->ScrollbarX);
    const float two_digits = ImGui::CalcTextSize("64").x;
    for (int column = 3; column < 14; ++column) {
        EXPECT_GE(table->Columns[column].WidthGiven, two_digits) << column;
    }
}

}  // namespace
}  // namespace qm::test
