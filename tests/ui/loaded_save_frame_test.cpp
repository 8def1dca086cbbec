// What is written is what the player saw, clicked through the real frame: preview and WRITE
// on the loaded save only, exact change values, the roster after the program's own
// overwrite, items queued while a question waits, drop-downs that show their choice.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>

#include "app/load.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"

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
