// What is written is what the player saw, clicked through the real frame: preview and WRITE
// on the loaded save only, exact change values, the roster after the program's own
// overwrite, items queued while a question waits, drop-downs that show their choice.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "app/load.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"
#include "ui/panels.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class LoadedSaveInFrame : public SaveFolderTest {
  protected:
    HeadlessUi ui;

    void SetUp() override {
        state.roster_rows.clear();
        state.loaded.reset();
        ui.frames(state, 2);
        ui.click(state, "Load", "##top_panel");
        ASSERT_TRUE(state.loaded);
        ui.frames(state, 2);
    }
    void choose_save(const std::string& name) {
        ui.click(state, "##save", "##top_panel");
        ui.frame(state);  // the list takes its place
        ui.click(state, name, "##Combo");
        ASSERT_EQ(state.selected_save, name);
    }
    void expect_message(const char* title, const std::string& body) {
        ASSERT_TRUE(state.popup) << title;
        EXPECT_EQ(state.popup->title, title);
        EXPECT_EQ(state.popup->body, body);
        ui.frames(state, 2);  // a new window is placed once its size is known
        ui.click(state, "OK");
        ASSERT_FALSE(state.popup);
    }
};

TEST_F(LoadedSaveInFrame, ASaveChosenButNotLoadedIsNeitherPreviewedNorWritten) {
    const auto before = snapshot(dir.path());
    choose_save("Save2.ini");
    state.whole_team = true;
    state.stat_inputs[1] = "+10";
    const std::string refused = "The save chosen above is not the one loaded. Press Load first.";
    ui.click(state, "Preview changes", "##change_panel");
    expect_message("Cannot preview", refused);
    ui.click(state, "WRITE", "##change_panel");
    expect_message("Cannot write", refused);
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));

    // Loaded, it is written.
    ui.click(state, "Load", "##top_panel");
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
}

// A save whose character 5 cannot be decoded, loaded after a save of 31: everything on screen
// stays the loaded save's, and "whole team" reaches all of its 31 characters on disk.
TEST_F(LoadedSaveInFrame, AfterAFailedLoadTheScreenAndTheWriteAreTheLoadedSaves) {
    dir.write("saves/Save1.ini", save_with(31, 500));
    dir.write("saves/Save3.ini", save_with_broken_character(31, 5));
    refresh_save_lists(state);
    choose_save("Save1.ini");
    ui.click(state, "Load", "##top_panel");
    ui.click(state, "Select all", "##central_panel");
    for (const std::size_t row : {0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30}) {
        state.selected_indices.erase(row);
    }
    ASSERT_EQ(state.selected_indices.size(), 15u);

    choose_save("Save3.ini");
    ui.click(state, "Load", "##top_panel");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Bad character data");
    EXPECT_EQ(state.popup->body, "#5: missing 'stats'");
    ui.frames(state, 2);
    const std::string roster = rendered_text([&] {
        FrameAction ignored;
        show_roster_panel(state, ignored);
    });
    EXPECT_NE(roster.find("Selected: 15 Gold: 500 Loaded: Save1.ini"), std::string::npos) << roster;
    EXPECT_EQ(state.roster_rows.size(), 31u);
    EXPECT_EQ(state.status, "Could not load Save3.ini. Save1.ini stays loaded.");
    ui.click(state, "OK");

    // Save1.ini chosen again without Load: it is still the loaded save.
    choose_save("Save1.ini");
    ui.click(state, "whole team", "##edit_panel");
    state.stat_inputs[1] = "+1";
    state.new_file_name = "Save7.ini";
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(state.popup);
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    const Roster before = build_roster(parsed(read_bytes(saves / "Save1.ini")));
    const Roster after = build_roster(parsed(read_bytes(saves / "Save7.ini")));
    ASSERT_EQ(after.rows.size(), 31u);
    for (std::size_t i = 0; i < 31; ++i) {
        EXPECT_EQ(after.rows[i].stats[1], before.rows[i].stats[1] + 1) << i;
    }
}

// Another program changes the loaded save: the next frames show the notice above the roster
// with "Load again", and nothing else changes until it is pressed.
TEST_F(LoadedSaveInFrame, ASaveChangedOnDiskIsShownAndLoadedAgainOnlyWhenAsked) {
    ASSERT_FALSE(ui.drawn("Load again", "##central_panel"));
    SaveSpec changed;
    changed.gold = 777;
    write_bytes(saves / "Save1.ini", save_text(changed));
    // The disk is looked at twice a second: frames go on until the next look.
    const ProbedItem* again = nullptr;
    for (int i = 0; i < 100000 && !again; ++i) {
        ui.frame(state);
        again = ui.drawn("Load again", "##central_panel");
    }
    ASSERT_TRUE(again);
    const std::string roster = rendered_text([&] {
        FrameAction ignored;
        show_roster_panel(state, ignored);
    });
    EXPECT_NE(roster.find("Save1.ini changed on disk since it was loaded."), std::string::npos)
        << roster;
    EXPECT_EQ(state.loaded_gold, 12500);
    ui.click(state, "Load again", "##central_panel");
    EXPECT_EQ(state.loaded_gold, 777);
    ui.frames(state, 2);
    EXPECT_FALSE(ui.drawn("Load again", "##central_panel"));
}

TEST_F(LoadedSaveInFrame, ChangeLinesShowFractionsAsWritten) {
    state.selected_indices = {0};
    state.stat_inputs[1] = "1.5";   // STR 10
    state.stat_inputs[2] = "+0.4";  // MAG 5
    ui.click(state, "Preview changes", "##change_panel");
    EXPECT_EQ(state.preview_text, "Irving (Knight): STR 10\u21921.5, MAG 5\u21925.4");
    EXPECT_EQ(state.status, "Preview: 1 change(s). Nothing written yet.");
}

TEST_F(LoadedSaveInFrame, OverwriteShowsTheNewValuesInTheRoster) {
    state.selected_indices = {2};
    state.stat_inputs[1] = "+10";
    ui.click(state, "Overwrite the source file (with backup)", "##change_panel");
    ui.click(state, "WRITE", "##change_panel");
    ui.frames(state, 2);
    ui.click(state, "Continue", "Confirm");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    EXPECT_EQ(state.roster_rows.at(2).stats[1], 20);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{2});
    ui.frames(state, 2);
    ui.click(state, "OK");
    ui.click(state, "Preview changes", "##change_panel");
    EXPECT_EQ(state.preview_text, "Alden (Knight): STR 20\u219230");
}

TEST_F(LoadedSaveInFrame, AnItemAddedWhileTheQuestionWaitsStaysQueued) {
    state.item_catalogue = {{"Potion", 321}, {"Sword", 330}};
    state.item_choice = "Potion";
    ui.frame(state);
    ui.click(state, "Add", "##edit_panel");
    ui.click(state, "Overwrite the source file (with backup)", "##change_panel");
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(state.pending_confirm);
    state.item_choice = "Sword";
    ui.click(state, "Add", "##edit_panel");
    ASSERT_EQ(state.pending_items.size(), 2u);
    ui.frames(state, 2);
    ui.click(state, "Continue", "Confirm");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    EXPECT_EQ(state.pending_items, (std::vector<ItemAddition>{{"Sword", 330, 1}}));
}

// Vertices drawn in the text colour inside the face of a drop-down (its arrow excluded).
int face_text_vertices(const ProbedItem& combo) {
    ImGuiWindow* window = HeadlessUi::window(combo.window.c_str());
    if (!window) return -1;
    const ImU32 text = ImGui::GetColorU32(ImGuiCol_Text);
    const ImRect face(combo.min, ImVec2(combo.max.x - ImGui::GetFrameHeight(), combo.max.y));
    int count = 0;
    for (const ImDrawVert& vertex : window->DrawList->VtxBuffer) {
        if (vertex.col == text && face.Contains(vertex.pos)) ++count;
    }
    return count;
}

TEST_F(LoadedSaveInFrame, DropDownsShowTheirChoiceWhileOpen) {
    state.item_catalogue = {{"Potion", 321}, {"Sword", 330}};
    state.item_choice = "Sword";
    for (const auto& [id, window] : {std::pair{"##item_choice", "##edit_panel"},
                                     std::pair{"##new_file_choice", "##change_panel"}}) {
        SCOPED_TRACE(id);
        ui.frames(state, 2);
        const ProbedItem* combo = ui.find(id, window);
        ASSERT_TRUE(combo);
        const ProbedItem closed_combo = *combo;
        const int closed = face_text_vertices(closed_combo);
        EXPECT_GT(closed, 0);
        ui.click(state, id, window);
        ui.frame(state);
        ASSERT_TRUE(HeadlessUi::window("##Combo_00") && HeadlessUi::window("##Combo_00")->Active);
        EXPECT_EQ(face_text_vertices(closed_combo), closed);
        ui.click(state, "Clear selection", "##central_panel");  // closes the list
    }
}

}  // namespace
}  // namespace qm::test
