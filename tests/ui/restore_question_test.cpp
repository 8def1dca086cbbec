// The "Restore backup" question in the real frame: its lines, the room it takes at every text
// size on a 1280 × 800 screen, and the controller scrolling them and answering.
#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <string>
#include <vector>

#include "app/actions.h"
#include "app/backups.h"
#include "core/backups.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"
#include "ui/style.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The party of `count` characters, every one of them at `level`, with one stat each that
// differs between levels (so a line is long).
std::string party_save(std::size_t count, double level) {
    SaveSpec party;
    party.characters.assign(count, CharacterSpec{});
    for (CharacterSpec& character : party.characters) {
        character.level = level;
        character.stats = {level * 4, level, level, level, level, level, level, level, level};
    }
    return save_text(party);
}

class RestoreQuestion : public SaveFolderTest {
  protected:
    HeadlessUi ui{ImVec2(1280, 800)};

    void TearDown() override { ui::set_up_style(1.0f); }

    // A backup of the folder holding `backed_up` as Save1.ini, then `now` in its place.
    fs::path backup_between(const std::string& backed_up, const std::string& now) {
        dir.write("saves/Save1.ini", backed_up);
        const Result<fs::path> made = create_backup(saves, backups, "manual");
        EXPECT_TRUE(made.ok());
        dir.write("saves/Save1.ini", now);
        return made ? *made : fs::path();
    }
    // "Restore selected" on that backup in the open manager.
    void ask_about(const fs::path& backup) {
        open_backup_manager(state);
        ui.frames(state, 2);
        state.selected_backup = backup.filename();
        perform_frame_action(state, action::RestoreSelected{});
        ASSERT_TRUE(state.pending_confirm);
        ui.frames(state, 3);  // a new auto-sized window is placed once its size is known
    }
    // The question's character lines, each found drawn in it.
    int character_lines() const {
        const auto* restore = std::get_if<PendingRestore>(&*state.pending_confirm);
        int count = 0;
        for (const std::string& line : restore->change_lines) {
            if (line.find(" (Knight): ") != std::string::npos && ui.find(line, "Restore backup")) {
                ++count;
            }
        }
        return count;
    }
    ImGuiWindow* lines_box() const {
        const ProbedItem* first = ui.find("Save1.ini:", "Restore backup");
        return first ? HeadlessUi::window(first->window.c_str()) : nullptr;
    }
};

TEST_F(RestoreQuestion, ShowsALineForEveryCharacterTheRestoreChanges) {
    SaveSpec four_changed;
    four_changed.characters.assign(4, CharacterSpec{});
    for (CharacterSpec& character : four_changed.characters) character.exp = 7;
    SaveSpec one_changed = four_changed;
    one_changed.characters[2].stats[0] = 31;
    const fs::path four = backup_between(save_text(four_changed), party_save(4, 5));
    ask_about(four);
    EXPECT_EQ(character_lines(), 4);
    perform_frame_action(state, action::AnswerNo{});

    const fs::path one = backup_between(save_text(one_changed), save_text(four_changed));
    ask_about(one);
    EXPECT_EQ(character_lines(), 1);
    EXPECT_TRUE(ui.find("  Alden (Knight): HP 20\u219231", "Restore backup"));
}

TEST_F(RestoreQuestion, FitsTheScreenAtEveryTextSize) {
    const fs::path backup = backup_between(party_save(30, 9), party_save(30, 5));
    const ImRect screen(ImVec2(0, 0), ImVec2(1280, 800));
    for (const float scale : {0.5f, 1.0f, 1.25f, 2.0f, 3.0f}) {
        SCOPED_TRACE(scale);
        ui::set_up_style(scale);
        ImGui::GetIO().FontGlobalScale = scale;
        ask_about(backup);
        ImGuiWindow* question = HeadlessUi::window("Restore backup");
        ASSERT_TRUE(question && question->Active);
        EXPECT_TRUE(screen.Contains(question->Rect()));
        for (const char* button : {"Restore", "Cancel"}) {
            const ProbedItem* item = ui.find(button, "Restore backup");
            ASSERT_TRUE(item);
            EXPECT_TRUE(question->Rect().Contains(ImRect(item->min, item->max))) << button;
        }
        ImGuiWindow* box = lines_box();
        ASSERT_TRUE(box);
        EXPECT_TRUE(question->Rect().Contains(box->Rect()));
        // At least a few lines in view; 32 lines do not fit at the larger sizes: they scroll.
        EXPECT_GE(box->Size.y, 3.0f * ImGui::GetTextLineHeightWithSpacing());
        if (scale >= 2.0f) {
            EXPECT_GT(box->ScrollMax.y, 0.0f);
        }
        perform_frame_action(state, action::AnswerNo{});
        ui.frames(state, 2);
    }
}

TEST_F(RestoreQuestion, TheDpadScrollsTheLinesAThenRestoresAndBCancels) {
    const fs::path backup = backup_between(party_save(30, 9), party_save(30, 5));
    const std::string now = read_bytes(saves / "Save1.ini");
    ui::set_up_style(1.25f);
    ImGui::GetIO().FontGlobalScale = 1.25f;
    ui.connect_gamepad();
    ask_about(backup);
    ASSERT_TRUE(ui.focused());
    EXPECT_EQ(ui.focused()->label, "Restore");
    ImGuiWindow* box = lines_box();
    ASSERT_TRUE(box);
    ASSERT_GT(box->ScrollMax.y, 0.0f);

    ui.press(state, ImGuiNavInput_DpadDown, 2);
    const float scrolled = box->Scroll.y;
    EXPECT_GT(scrolled, 0.0f);
    ASSERT_TRUE(ui.focused());
    EXPECT_EQ(ui.focused()->label, "Restore");  // the focus stays on the answer
    ui.press(state, ImGuiNavInput_DpadUp);
    EXPECT_LT(box->Scroll.y, scrolled);

    ui.press(state, ImGuiNavInput_Cancel);  // B: "Cancel"
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), now);

    ask_about(backup);
    ui.press(state, ImGuiNavInput_Activate);  // A: "Restore"
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), read_bytes(backup / "Save1.ini"));
}

}  // namespace
}  // namespace qm::test
