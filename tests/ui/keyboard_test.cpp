// Enter answers the default button and Escape cancels, in the "Confirm", "Restore backup"
// and message windows; a text field keeps its own Return and Escape.
#include <gtest/gtest.h>

#include <string>

#include "app/backups.h"
#include "core/backups.h"
#include "headless_ui.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

class Keyboard : public SaveFolderTest {
  protected:
    HeadlessUi ui;

    void SetUp() override { ui.frames(state, 2); }
    void ask_to_overwrite() {
        state.gold_input = "+1";
        state.save_as_new = false;
        ui.click(state, "WRITE", "##change_panel");
        ASSERT_TRUE(state.pending_confirm);
        ui.frames(state, 2);
    }
};

TEST_F(Keyboard, EnterContinuesAndEscapeCancelsTheWriteQuestion) {
    const auto before = snapshot(dir.path());
    ask_to_overwrite();
    ui.key(state, ImGuiKey_Escape);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));

    ask_to_overwrite();
    ui.key(state, ImGuiKey_Enter);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_EQ(gold_of(saves / "Save1.ini"), 12501);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    ui.frames(state, 2);
    ui.key(state, ImGuiKey_KeyPadEnter);  // "OK"
    EXPECT_FALSE(state.popup);
}

TEST_F(Keyboard, EnterRestoresAndEscapeCancelsTheRestoreQuestion) {
    back_up_now(state);
    const std::filesystem::path backup = list_backups(backups).at(0);
    dir.write("saves/Save1.ini", "changed since");
    for (const ImGuiKey key : {ImGuiKey_Escape, ImGuiKey_Enter}) {
        state.pending_confirm = *restore_request(state, backup);
        ui.frames(state, 2);
        ui.key(state, key);
        EXPECT_FALSE(state.pending_confirm);
    }
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), read_bytes(backup / "Save1.ini"));
    EXPECT_EQ(list_backups(backups).size(), 2u);  // one restore, with its before-restore backup
}

TEST_F(Keyboard, TheMessageWindowAnswersFirstAndOnlyToANewKeyPress) {
    ask_to_overwrite();
    show_message(state, "Could not read save", "first");
    ui.frames(state, 2);
    ui.key(state, ImGuiKey_Escape);  // closes the message, not the question under it
    EXPECT_FALSE(state.popup);
    EXPECT_TRUE(state.pending_confirm);

    // The Return that ends typing in a field belongs to the field.
    show_message(state, "Could not read save", "second");
    ui.frames(state, 2);
    ui.click(state, "##gold", "##edit_panel");
    ui.key(state, ImGuiKey_Enter);
    EXPECT_TRUE(state.popup);
    EXPECT_TRUE(state.pending_confirm);

    // A key already down when a window appears is no answer to it.
    state.popup.reset();
    ui.frames(state, 2);
    show_message(state, "Could not read save", "third");
    ui.key(state, ImGuiKey_Enter);
    EXPECT_TRUE(state.popup);
    ui.key(state, ImGuiKey_Enter);
    EXPECT_FALSE(state.popup);
}

}  // namespace
}  // namespace qm::test
