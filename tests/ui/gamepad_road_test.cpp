// The whole road of an edit with the controller alone, on a Steam Deck's screen at the Deck's
// scale: no pointer, no keys, only ImGui's gamepad navigation inputs, as the event loop feeds
// them. Load, two rows, STR and gold stepped, Preview (Y), WRITE as a new file, "OK";
// overwrite with "Cancel" (B) and "Continue"; a restore from "Manage backups…".
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>

#include "app/backups.h"
#include "app/initial_state.h"
#include "core/backups.h"
#include "core/paths.h"
#include "core/save_model.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"
#include "ui/metrics.h"
#include "ui/style.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

const fs::path demo_folder = fs::path(QUILLMERE_SOURCE_DIR) / "examples" / "saves";
constexpr float deck_scale = 1.25f;

std::vector<RosterRow> rows_of(const fs::path& save) {
    Result<SaveDocument> doc = load_save_document(save);
    if (!doc) {
        ADD_FAILURE() << doc.error();
        return {};
    }
    return build_roster(*doc).rows;
}

class GamepadRoad : public ::testing::Test {
  protected:
    TempDir dir;
    fs::path saves = dir.path() / "saves";
    fs::path backups = dir.path() / "backups";
    AppState state;
    HeadlessUi ui{ImVec2(1280, 800)};
    int keyboards_asked = 0;

    void SetUp() override {
        fs::create_directories(saves);
        for (const char* name : {"Save1.ini", "Save2.ini", "battlesave.ini"}) {
            fs::copy_file(demo_folder / name, saves / name);
        }
        state =
            make_initial_state(saves, backups, fake_environment(std::make_shared<FakePicker>()));
        state.env.show_keyboard = [this] { ++keyboards_asked; };
        ui::set_up_style(deck_scale);
        ImGui::GetIO().FontGlobalScale = deck_scale;
        ui.connect_gamepad();
        ui.frames(state, 2);
    }
    void TearDown() override { ui::set_up_style(1.0f); }

    void press(ImGuiNavInput control, int times = 1) { ui.press(state, control, times); }
    // A press that closes the front window; the focus goes back to the window under it.
    void press_to_close(ImGuiNavInput control) {
        press(control);
        ui.frames(state, 2);
    }
    // A on the widget, once the focus is on it.
    void activate(std::string_view label, std::string_view window) {
        ui.steer_to(state, label, window);
        press(ImGuiNavInput_Activate);
        ui.frames(state, 2);  // a window it opens settles its size
    }
    std::string focused_label() const {
        const ProbedItem* item = ui.focused();
        return item ? item->label : "";
    }
};

TEST_F(GamepadRoad, LoadEditWriteOverwriteAndRestoreWithTheControllerAlone) {
    const std::string original = read_bytes(saves / "Save1.ini");
    const std::vector<RosterRow> before = rows_of(saves / "Save1.ini");
    ASSERT_EQ(before.size(), 31u);
    ASSERT_LT(before[1].stats[1], 89);
    ASSERT_LT(before[25].stats[1], 89);

    // Load: the top bar, its save list, then "Load".
    ui.shoulder_to(state, "##top_panel");
    activate("##save", "##top_panel");
    ui.steer_to(state, "Save1.ini", "##Combo");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(state.selected_save, "Save1.ini");
    activate("Load", "##top_panel");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.status, "Loaded Save1.ini: 12500 gold, 31 characters. Nothing changed yet.");

    // Two rows: X on row 1, A on row 25, far below what the panel shows (and lays out): the
    // list scrolls with the focus.
    ui.shoulder_to(state, "##central_panel");
    EXPECT_EQ(focused_label(), "0");
    press(ImGuiNavInput_DpadDown);
    press(ImGuiNavInput_Menu);
    press(ImGuiNavInput_DpadDown, 24);
    ASSERT_EQ(focused_label(), "25");
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(state.selected_indices, (std::set<std::size_t>{1, 25}));

    // STR +10 with the right trigger; gold +31 by triggers and D-pad, one step too far and back.
    ui.shoulder_to(state, "##edit_panel");
    EXPECT_EQ(focused_label(), "##gold");
    press(ImGuiNavInput_TweakFast, 3);
    press(ImGuiNavInput_DpadRight, 2);
    press(ImGuiNavInput_DpadLeft);
    EXPECT_EQ(state.gold_input, "+31");
    ui.steer_to(state, "##STR", "##edit_panel");
    press(ImGuiNavInput_TweakFast);
    EXPECT_EQ(state.stat_inputs[1], "+10");
    EXPECT_EQ(keyboards_asked, 0);  // nothing was typed

    press(ImGuiNavInput_Input);  // Y: "Preview changes"
    EXPECT_EQ(state.status, "Preview: 3 change(s). Nothing written yet.");
    EXPECT_EQ(state.preview_text.substr(0, state.preview_text.find('\n')),
              "Gold: 12500 \u2192 12531");

    // WRITE as a new file: no question; "OK" has the focus in the "Done" message.
    ui.shoulder_to(state, "##change_panel");
    const std::string new_name = state.new_file_name;
    ASSERT_EQ(new_name, "Save3.ini");
    activate("WRITE", "##change_panel");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_EQ(focused_label(), "OK");
    press_to_close(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.popup);
    const std::string written = read_bytes(saves / new_name);
    EXPECT_EQ(changed_values(original, written),
              (std::set<std::pair<std::string, std::string>>{
                  {"Game Data", "0"}, {"Characters", "1"}, {"Characters", "25"}}));
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), original));
    const std::vector<RosterRow> after = rows_of(saves / new_name);
    ASSERT_EQ(after.size(), 31u);
    EXPECT_EQ(after[1].stats[1], before[1].stats[1] + 10);
    EXPECT_EQ(after[25].stats[1], before[25].stats[1] + 10);
    EXPECT_EQ(SaveFolder::gold_of(saves / new_name), 12531);

    // Overwrite: B answers the question "Cancel" and nothing is written; A on "Continue".
    ASSERT_STREQ(GImGui->NavWindow->RootWindow->Name, "##change_panel");
    activate("Overwrite the source file (with backup)", "##change_panel");
    EXPECT_FALSE(state.save_as_new);
    activate("WRITE", "##change_panel");
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_EQ(focused_label(), "Continue");
    const auto before_overwrite = SaveFolder::snapshot(saves);
    press_to_close(ImGuiNavInput_Cancel);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_TRUE(SaveFolder::same_files(SaveFolder::snapshot(saves), before_overwrite));
    activate("WRITE", "##change_panel");
    ASSERT_TRUE(state.pending_confirm);
    press(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.pending_confirm);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), written));  // same edits, same bytes
    press(ImGuiNavInput_Cancel);                                        // B closes the message too
    EXPECT_FALSE(state.popup);

    // Restore the backup made before the overwrite: the newest, the list's first row.
    ui.shoulder_to(state, "##top_panel");
    activate("Manage backups\u2026", "##top_panel");
    ASSERT_TRUE(state.show_backups);
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 2u);
    ASSERT_TRUE(fs::exists(made[0] / new_name));
    EXPECT_EQ(focused_label(), backup_row_text(made[0], count_backup_saves(made[0])));
    press(ImGuiNavInput_Activate);
    EXPECT_EQ(state.selected_backup, made[0].filename());
    press(ImGuiNavInput_Cancel);  // B leaves the list for the window's buttons
    ASSERT_TRUE(state.show_backups);
    activate("Restore selected", "Manage backups");
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_EQ(focused_label(), "Restore");
    press(ImGuiNavInput_Activate);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_FALSE(state.popup) << state.popup->body;
    EXPECT_FALSE(state.show_backups);
    EXPECT_TRUE(SaveFolder::same_files(SaveFolder::snapshot(saves), before_overwrite));
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), original));
    EXPECT_EQ(list_backups(backups).size(), 3u);  // with the one made before the restore
    EXPECT_EQ(keyboards_asked, 0);
}

}  // namespace
}  // namespace qm::test
