// The real frame in a window-less ImGui context: layout, clicks, floating windows.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include "app/load.h"
#include "core/paths.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "ui/panels.h"

namespace qm::test {
namespace {

// Each test starts with a temporary folder holding a Save1.ini with 31 characters (save_with(31))
// and a state built from that folder, with nothing loaded yet, as PanelsTileTheWindow confirms.
struct Frame : ::testing::Test {
    TempDir dir;
    AppState state;
    void SetUp() override {
        dir.write("Save1.ini", save_with(31));
        state = started_state(dir.path());
    }
};

// A point as text, so a mismatch shows both coordinates.
std::string at(ImVec2 p) {
    // std::to_string prints six decimals, so (0,0) becomes "0.000000,0.000000". Comparing the two
    // strings checks both coordinates in one expectation, and a failure prints both.
    return std::to_string(p.x) + "," + std::to_string(p.y);
}

// Looks the window up by name in the current ImGui context. When it is missing, the lookup records
// a non-fatal failure and returns an empty rect, so the test keeps running against zeros instead
// of dereferencing null.
ImRect rect(const char* window_name) {
    ImGuiWindow* window = HeadlessUi::window(window_name);
    if (!window) {
        ADD_FAILURE() << "no window " << window_name;
        return {};
    }
    return window->Rect();
}

TEST_F(Frame, PanelsTileTheWindow) {
    HeadlessUi ui;
    // Three frames let ImGui settle window sizes. The expected numbers below match the default
    // HeadlessUi display of 1150 by 780.
    ui.frames(state, 3);
    const ImRect top = rect("##top_panel");
    const ImRect status = rect("##status_panel");
    const ImRect change = rect("##change_panel");
    const ImRect edit = rect("##edit_panel");
    const ImRect central = rect("##central_panel");

    EXPECT_EQ(at(top.Min), at(ImVec2(0, 0)));
    EXPECT_EQ(top.Max.x, 1150);
    EXPECT_GE(top.GetHeight(), 20);
    // The status panel ends at the display's bottom-right corner. The full-width change panel sits
    // directly on top of it.
    EXPECT_EQ(at(status.Max), at(ImVec2(1150, 780)));
    EXPECT_EQ(change.Max.y, status.Min.y);
    EXPECT_EQ(change.GetWidth(), 1150);
    EXPECT_EQ(edit.Max.x, 1150);
    EXPECT_EQ(edit.GetWidth(), 300);
    EXPECT_EQ(at(central.Min), at(ImVec2(0, top.Max.y)));
    // The central panel fills what is left: below the top bar, left of the 300-wide edit panel and
    // above the change panel.
    EXPECT_EQ(at(central.Max), at(ImVec2(edit.Min.x, change.Min.y)));
    EXPECT_EQ(edit.Min.y, top.Max.y);
    EXPECT_EQ(edit.Max.y, change.Min.y);
    // The preview box is five text rows high.
    const ProbedItem* preview = ui.find("Preview changes", "##change_panel");
    ASSERT_TRUE(preview);
    EXPECT_GT(change.GetHeight(), 5 * ImGui::GetTextLineHeight());
    EXPECT_FALSE(state.loaded);
}

TEST_F(Frame, NarrowWindowWrapsTheTopBarAndKeepsTheEditPanelWide) {
    float wide_top = 0;
    {
        HeadlessUi ui;
        ui.frames(state, 3);
        // The wide layout is measured in a scope of its own, so that UI is gone before the narrow
        // 520-wide one is created.
        wide_top = rect("##top_panel").GetHeight();
    }
    HeadlessUi ui(ImVec2(520, 780));
    ui.frames(state, 3);
    // At 520 wide the top bar's buttons wrap onto extra rows, so the bar grows to more than 1.5
    // times its wide height. The edit panel still keeps its 300 width.
    EXPECT_GT(rect("##top_panel").GetHeight(), wide_top * 1.5f);
    EXPECT_EQ(rect("##edit_panel").GetWidth(), 300);
    const ProbedItem* manage = ui.find("Manage backups…", "##top_panel");
    ASSERT_TRUE(manage);
    EXPECT_LE(manage->max.x, 520);
}

TEST_F(Frame, DraggingTheEditPanelEdgeResizesItButNotBelow300) {
    HeadlessUi ui;
    ui.frames(state, 3);
    const ImRect handle = rect("##edit_panel_handle");
    ImGuiIO& io = ImGui::GetIO();
    // Hover, press, move and release each get their own frame, because ImGui reads mouse state
    // once per frame and would miss a drag done all at once.
    io.MousePos = handle.GetCenter();
    ui.frame(state);
    io.MouseDown[0] = true;
    ui.frame(state);
    io.MousePos.x -= 100;
    ui.frame(state);
    io.MouseDown[0] = false;
    ui.frames(state, 2);
    // Dragging the handle 100 to the left widens the panel from 300 to 400.
    EXPECT_EQ(rect("##edit_panel").GetWidth(), 400);

    io.MousePos = rect("##edit_panel_handle").GetCenter();
    ui.frame(state);
    io.MouseDown[0] = true;
    ui.frame(state);
    // Dragging 500 to the right would leave 400 - 500 = -100. The width stops at the 300 floor
    // instead.
    io.MousePos.x += 500;
    ui.frame(state);
    io.MouseDown[0] = false;
    ui.frames(state, 2);
    EXPECT_EQ(rect("##edit_panel").GetWidth(), 300);
}

TEST_F(Frame, LoadThenSelectRowsByTheirNumberCells) {
    HeadlessUi ui;
    ui.frames(state, 3);
    ui.click(state, "Load", "##top_panel");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.roster_rows.size(), 31u);
    EXPECT_EQ(state.status, "Loaded Save1.ini: 12500 gold, 31 characters. Nothing changed yet.");

    ui.frames(state, 2);
    // Clicking a row's number cell toggles that row, and selecting a second row keeps the first.
    // Clicking 4 again removes only row 4.
    ui.click(state, "4", "##central_panel");
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{4});
    ui.click(state, "0", "##central_panel");
    EXPECT_EQ(state.selected_indices, (std::set<std::size_t>{0, 4}));
    ui.click(state, "4", "##central_panel");
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{0});

    ui.click(state, "Select all", "##central_panel");
    EXPECT_EQ(state.selected_indices.size(), 31u);
    ui.click(state, "Clear selection", "##central_panel");
    EXPECT_TRUE(state.selected_indices.empty());
}

// Only the rows in view are laid out (the frame's cost is measured in
// bench/window/frame_bench.cpp); clicks on rows far down the list still toggle those rows.
TEST_F(Frame, LongRosterLaysOutTheRowsInViewAndSelectsRowsFarDown) {
    // Save1.ini is replaced with a 5000-character save and the state is rebuilt from it, because
    // SetUp's state was made from the 31-row file.
    dir.write("Save1.ini", save_with(5000));
    state = started_state(dir.path());
    HeadlessUi ui;
    ui.frames(state, 2);
    ui.click(state, "Load", "##top_panel");
    ASSERT_EQ(state.roster_rows.size(), 5000u);
    ui.frames(state, 2);
    EXPECT_TRUE(ui.find("0", "##central_panel"));
    // Row 2500 is never laid out, so ui.find must report "no widget". EXPECT_NONFATAL_FAILURE
    // turns that reported failure into the pass.
    EXPECT_NONFATAL_FAILURE(ui.find("2500", "##central_panel"), "no widget");

    // The wheel over the table scrolls it to the end.
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = rect("##central_panel").GetCenter();
    // One huge downward wheel step scrolls the table as far as it goes.
    io.MouseWheel = -1e6f;
    ui.frame(state);
    io.MouseWheel = 0;
    ui.frames(state, 2);
    // (Row 0 is laid out in every frame: the clipper measures the row height with it.)
    EXPECT_NONFATAL_FAILURE(ui.find("1", "##central_panel"), "no widget");
    ui.click(state, "4999", "##central_panel");
    ui.click(state, "4990", "##central_panel");
    EXPECT_EQ(state.selected_indices, (std::set<std::size_t>{4990, 4999}));
    ui.click(state, "4999", "##central_panel");
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{4990});
    // The row keeps its place under the pointer: the same cell toggles it back.
    const ProbedItem* row = ui.find("4990", "##central_panel");
    ASSERT_TRUE(row);
    // The row's corner is recorded before the toggle and compared after it. Equal positions show
    // the click did not scroll the table.
    const ImVec2 before = row->min;
    ui.click(state, "4990", "##central_panel");
    EXPECT_TRUE(state.selected_indices.empty());
    row = ui.find("4990", "##central_panel");
    ASSERT_TRUE(row);
    EXPECT_EQ(at(row->min), at(before));

    ui.click(state, "Select all", "##central_panel");
    EXPECT_EQ(state.selected_indices.size(), 5000u);
    // After "Select all", clicking one cell removes only that row and leaves the other 4999
    // selected.
    ui.click(state, "4999", "##central_panel");
    EXPECT_EQ(state.selected_indices.size(), 4999u);
    EXPECT_FALSE(state.selected_indices.contains(4999));
}

TEST_F(Frame, ChoosingAnotherSaveInTheListDoesNotLoadIt) {
    dir.write("Save2.ini", save_with(2));
    // The state is rebuilt so the save list includes Save2.ini, then Save1.ini is loaded directly,
    // without the UI.
    state = started_state(dir.path());
    state.selected_save = "Save1.ini";
    load_selected_save(state);
    HeadlessUi ui;
    ui.frames(state, 3);
    ui.click(state, "##save", "##top_panel");
    ui.frames(state, 2);  // the list pops up and takes its place
    // "##Combo" is the window the open list pops up in.
    ui.click(state, "Save2.ini", "##Combo");
    EXPECT_EQ(state.selected_save, "Save2.ini");
    EXPECT_EQ(source_path(state.folder_text, state.selected_save), dir.path() / "Save2.ini");
    ASSERT_TRUE(state.loaded);
    // Picking Save2.ini changes only the selected source path. The loaded document is still
    // Save1.ini with its 31 rows.
    EXPECT_EQ(state.loaded->source_path, dir.path() / "Save1.ini");
    EXPECT_EQ(state.roster_rows.size(), 31u);
}

TEST_F(Frame, LessGrindPresetFillsTheFormAndHasATooltip) {
    HeadlessUi ui;
    ui.frames(state, 3);
    const ProbedItem* preset = ui.find("Less grind preset", "##edit_panel");
    ASSERT_TRUE(preset);
    // The pointer is placed just inside the top edge of the preset button. Two frames let the
    // hover register and the tooltip appear.
    ImGui::GetIO().MousePos = ImVec2((preset->min.x + preset->max.x) / 2, preset->min.y + 2);
    ui.frames(state, 2);
    ImGuiWindow* tooltip = HeadlessUi::window("##Tooltip_00");
    ASSERT_TRUE(tooltip);
    EXPECT_TRUE(tooltip->Active);

    ui.click(state, "Less grind preset", "##edit_panel");
    EXPECT_EQ(state.gold_input, "+10000");
    EXPECT_EQ(state.exp_input, "99");
    EXPECT_TRUE(state.whole_team);
    EXPECT_FALSE(state.loaded);  // a preset only fills the form
}

TEST_F(Frame, MessageWindowStaysOnTopUntilOkAndDoesNotBlockThePanels) {
    HeadlessUi ui;
    state.show_backups = true;
    // A restore confirmation and the backup manager are open beneath the messages, so the test can
    // check which window ends up in front.
    state.pending_confirm =
        PendingRestore{dir.path() / "backups" / "20240101_000000_manual", dir.path()};
    show_message(state, "Could not read save", "first");
    ui.frames(state, 3);
    show_message(state, "Bad character data", "second");
    ui.frames(state, 3);

    // "###" keeps one window whatever the title; the newest message is the one shown.
    ImGuiContext& g = *GImGui;
    // g.Windows is ordered back to front, so its last window is the topmost. Its root must be the
    // message window, now titled with the second message.
    ASSERT_TRUE(g.Windows.Size > 0);
    EXPECT_EQ(g.Windows.back()->RootWindow,
              HeadlessUi::window("Bad character data###message_window"));
    EXPECT_TRUE(state.pending_confirm);  // unanswered confirmations stay

    ui.click(state, "Load", "##top_panel");  // the panels below still work
    EXPECT_TRUE(state.loaded);
    // The message is still open after the click reaches the panel beneath it.
    ASSERT_TRUE(state.popup);

    // No window name is given, so the "OK" button is found wherever it is drawn.
    ui.click(state, "OK");
    EXPECT_FALSE(state.popup);
    ui.frames(state, 2);
    ImGuiWindow* message = HeadlessUi::window("Bad character data###message_window");
    ASSERT_TRUE(message);
    // The message window stays in the context after closing, but it is no longer drawn.
    EXPECT_FALSE(message->Active);
}

TEST_F(Frame, PendingWriteAndBackupManagerFramesStayBalanced) {
    HeadlessUi ui;
    load_selected_save(state);
    PendingWrite write;
    write.target = dir.path() / "Save1.ini";
    write.message = "Overwrite the source file Save1.ini? A backup is made automatically first.";
    write.change_lines = {"Gold: 12500 → 12600"};
    state.pending_confirm = write;
    state.show_backups = true;
    // Four frames with a write confirmation and the backup manager open at once. A Begin/End
    // mismatch would make ImGui stop with an error during these frames.
    ui.frames(state, 4);
    EXPECT_TRUE(state.pending_confirm);
    EXPECT_TRUE(state.show_backups);
    EXPECT_TRUE(state.loaded);
}

std::string top_bar_text(AppState& state) {
    // Draws only the top bar and returns the text rendered_text collects. Button actions go into a
    // FrameAction that is thrown away.
    return rendered_text([&] {
        FrameAction ignored;
        show_top_bar(state, ignored);
    });
}

// The save list follows a typed folder once the typing ends, in whatever frame: Return, or
// leaving the field after editing it; Return alone lists the folder again. A folder that
// cannot be listed says so under the bar until one that can is listed.
TEST_F(Frame, FolderFieldRefreshesTheListOnReturnOrWhenLeftAfterEditing) {
    dir.write("other/Save8.ini", save_with(2));
    const std::string typed = path_text(dir.path() / "other");
    // Three ways to finish typing: pressing Return after an edit, clicking another widget after an
    // edit, or pressing Return on an unchanged field.
    enum class End { return_key, click_elsewhere, return_without_edit };
    for (const End end : {End::return_key, End::click_elsewhere, End::return_without_edit}) {
        SCOPED_TRACE(static_cast<int>(end));
        const bool edit = end != End::return_without_edit;
        // The state starts on a folder that does not exist, so the save list is empty and the bar
        // shows the "Cannot list" message.
        state = started_state(dir.path() / "nowhere");
        // For the two edit cases, the field starts one character short and the missing character
        // is typed back. For the no-edit case, it starts complete.
        state.folder_text = edit ? typed.substr(0, typed.size() - 1) : typed;
        HeadlessUi ui;
        ui.frames(state, 3);
        EXPECT_NE(top_bar_text(state).find("Cannot list the saves in " +
                                           path_text(dir.path() / "nowhere") + ": "),
                  std::string::npos)
            << top_bar_text(state);
        ui.click(state, "##folder", "##top_panel");
        // End moves the cursor to the end of the field, so the typed character is appended there.
        ui.key(state, ImGuiKey_End);
        if (edit) ImGui::GetIO().AddInputCharactersUTF8(typed.substr(typed.size() - 1).c_str());
        ui.frames(state, 2);  // the edit and the end of typing fall in different frames
        // While the field is still being edited, the list stays empty: nothing is refreshed during
        // typing.
        EXPECT_TRUE(state.save_files.empty());
        if (end == End::click_elsewhere) {
            // Clicking a widget in another panel takes the focus off the field, which ends the
            // edit.
            ui.click(state, "Clear selection", "##central_panel");
        } else {
            ui.key(state, ImGuiKey_Enter);
        }
        EXPECT_EQ(state.folder_text, typed);
        EXPECT_EQ(state.save_files, std::vector<std::string>{"Save8.ini"});
        EXPECT_EQ(state.selected_save, "Save8.ini");
        EXPECT_EQ(top_bar_text(state).find("Cannot list"), std::string::npos);
        // Loading afterwards proves the new list and selection point into the typed folder.
        ui.click(state, "Load", "##top_panel");
        ASSERT_TRUE(state.loaded);
        EXPECT_EQ(state.loaded->source_path, dir.path() / "other" / "Save8.ini");
    }
}

}  // namespace
}  // namespace qm::test
