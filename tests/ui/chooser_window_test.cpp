// The in-window chooser in the real frame: the controller opens it where the mouse opens the
// native picker, A goes into folders and opens a save, B goes up and at the top closes it,
// "Game folder…" uses it too, and it fits a Steam Deck's screen above the legend.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/paths.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "ui/legend.h"
#include "ui/style.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class ChooserWindow : public ::testing::Test {
  protected:
    TempDir dir;
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    AppState state = started_state(dir.path(), picker);
    HeadlessUi ui{ImVec2(1280, 800)};

    void SetUp() override { ui.frames(state, 2); }
    void press(ImGuiNavInput control, int times = 1) { ui.press(state, control, times); }
    std::string focused_label() const {
        const ProbedItem* item = ui.focused();
        return item ? item->label : "";
    }
    static bool legend_says(const char* button, const char* does) {
        for (const ui::LegendEntry& entry : ui::last_legend()) {
            if (entry.button == button) return entry.does == does;
        }
        return false;
    }
    static bool chooser_shown() {
        const ImGuiWindow* window = HeadlessUi::window("###chooser");
        return window && window->Active;
    }
};

TEST_F(ChooserWindow, TheControllerOpensItInTheWindowAndTheMouseTheNativePicker) {
    ui.connect_gamepad(state);
    ui.steer_to(state, "Browse folder\u2026", "##top_panel");
    press(ImGuiNavInput_Activate);
    EXPECT_TRUE(picker->calls.empty());
    ASSERT_TRUE(state.chooser);
    EXPECT_TRUE(chooser_shown());
    EXPECT_EQ(std::string(GImGui->NavWindow->RootWindow->Name), "Choose the save folder###chooser");
    ui.click(state, "Cancel", "Choose the save folder");
    EXPECT_FALSE(state.chooser);

    // The mouse was used last: the native picker, though a gamepad is connected.
    ui.click(state, "Open other file\u2026", "##top_panel");
    ASSERT_EQ(picker->calls.size(), 1u);
    EXPECT_EQ(picker->calls[0].first, PickerKind::save_file);
    EXPECT_FALSE(state.chooser);
}

TEST_F(ChooserWindow, AGoesIntoAFolderAndBGoesUpThenClosesAtTheTop) {
    // A made-up tree through the environment: every folder holds one folder, "inner".
    std::vector<fs::path> listed;
    state.env.list_folder = [&listed](const fs::path& folder) -> Result<std::vector<FolderEntry>> {
        listed.push_back(folder);
        return std::vector<FolderEntry>{{"inner", true}, {"Save1.ini", false}};
    };
    // On Windows the drive the program runs from comes first.
    const fs::path top = fs::absolute("/top");
    const fs::path middle = top / "middle";
    state.folder_text = path_text(middle);
    ui.connect_gamepad(state);
    ui.steer_to(state, "Browse folder\u2026", "##top_panel");
    press(ImGuiNavInput_Activate);
    ASSERT_TRUE(state.chooser);
    EXPECT_EQ(state.chooser->folder, middle);
    EXPECT_EQ(focused_label(), "inner/");

    press(ImGuiNavInput_Activate);
    EXPECT_EQ(state.chooser->folder, middle / "inner");
    EXPECT_TRUE(legend_says("B", "Up a folder"));
    const std::vector<fs::path> up = {middle, top, top.root_path()};
    for (const fs::path& folder : up) {
        press(ImGuiNavInput_Cancel);
        ASSERT_TRUE(state.chooser);
        EXPECT_EQ(state.chooser->folder, folder);
        EXPECT_TRUE(ui.focused()) << "the focus is lost after going up to " << folder;
    }
    EXPECT_EQ(focused_label(), "inner/");  // the folder just left, or the first: here both
    EXPECT_TRUE(legend_says("B", "Close"));
    press(ImGuiNavInput_Cancel);
    EXPECT_FALSE(state.chooser);
    EXPECT_EQ(state.folder_text, path_text(middle));  // closed without a choice
    // Back where it was opened from.
    EXPECT_EQ(focused_label(), "Browse folder\u2026");
}

TEST_F(ChooserWindow, AOnASaveOpensIt) {
    dir.write("saves/Save1.ini", save_with(4, 900));
    dir.write("saves/Save2.ini", save_with(2));
    ui.connect_gamepad(state);
    ui.steer_to(state, "Open other file\u2026", "##top_panel");
    press(ImGuiNavInput_Activate);
    ASSERT_TRUE(state.chooser);
    ASSERT_EQ(focused_label(), "saves/");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(focused_label(), "Save1.ini");
    press(ImGuiNavInput_DpadDown);
    press(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.chooser);
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.selected_save, "Save2.ini");
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "saves"));
}

TEST_F(ChooserWindow, GameFolderUsesItToo) {
    dir.write("game/Items.csv", "Name,Description,Price\nPotion,restores 10 HP,75\n");
    ASSERT_TRUE(state.item_catalogue.empty());
    state.env.places = [this] { return std::vector<Place>{{"Home", dir.path()}}; };
    ui.connect_gamepad(state);
    ui.shoulder_to(state, "##edit_panel");
    ui.steer_to(state, "Game folder\u2026", "##edit_panel");
    press(ImGuiNavInput_Activate);
    ASSERT_TRUE(state.chooser);
    EXPECT_EQ(state.chooser->purpose, ChooserPurpose::game_folder);
    EXPECT_EQ(focused_label(), "game/");
    press(ImGuiNavInput_Activate);
    ui.steer_to(state, "Use this folder", "Choose the game folder");
    press(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.chooser);
    EXPECT_EQ(state.game_dir, std::optional<fs::path>(dir.path() / "game"));
    EXPECT_EQ(state.item_catalogue.size(), 1u);
}

// A Steam Deck's screen from the Deck's scale to twice the text size: every part of the
// chooser in view, with many entries and places, and none under the legend of the buttons.
TEST_F(ChooserWindow, FitsTheDecksScreenAboveTheLegend) {
    for (int i = 0; i < 60; ++i) dir.write("saves/folder" + std::to_string(i) + "/x", "");
    state.env.places = [this] {
        return std::vector<Place>{{"Home", dir.path()},
                                  {"Dark Deity saves 1", dir.path() / "saves"},
                                  {"Dark Deity saves 2", dir.path() / "saves"},
                                  {"Game folder", dir.path()}};
    };
    ui.connect_gamepad(state);
    open_chooser(state, ChooserPurpose::save_folder, dir.path() / "saves");
    for (const float scale : {1.25f, 1.5f, 2.0f}) {
        SCOPED_TRACE(scale);
        ui::set_up_style(scale);
        ImGui::GetIO().FontGlobalScale = scale;
        ui.frames(state, 3);
        const ImGuiWindow* legend = HeadlessUi::window("##legend");
        ASSERT_TRUE(legend && legend->Active);
        const ImRect free(ImVec2(0, 0), ImVec2(1280, legend->Pos.y));
        EXPECT_TRUE(free.Contains(HeadlessUi::window("###chooser")->Rect()));
        for (const char* label : {"Use this folder", "Cancel", "Home##place0",
                                  "Game folder##place3", "\u2191 Up one folder", "folder0/"}) {
            const ProbedItem* item = ui.find(label, "Choose the save folder");
            ASSERT_TRUE(item) << label;
            EXPECT_TRUE(free.Contains(ImRect(item->min, item->max))) << label;
        }
    }
    ui::set_up_style(1.0f);
    ImGui::GetIO().FontGlobalScale = 1.0f;
}

}  // namespace
}  // namespace qm::test
