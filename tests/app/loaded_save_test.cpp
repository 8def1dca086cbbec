// What is written is what the player saw: preview and WRITE act on the loaded save only, the
// roster follows the program's own writes and restores, and items queued after WRITE stay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/actions.h"
#include "app/backups.h"
#include "app/items.h"
#include "app/load.h"
#include "app/preview.h"
#include "app/write.h"
#include "core/backups.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

class LoadedSave : public SaveFolderTest {
  protected:
    const PendingWrite* pending_write() const {
        return state.pending_confirm ? std::get_if<PendingWrite>(&*state.pending_confirm) : nullptr;
    }
    void answer_yes() {
        ASSERT_TRUE(state.pending_confirm);
        perform_frame_action(state, action::AnswerYes{});
    }
    void expect_refused(const char* title) {
        ASSERT_TRUE(state.popup) << title;
        EXPECT_EQ(state.popup->title, title);
        EXPECT_EQ(state.popup->body,
                  "The save chosen above is not the one loaded. Press Load first.");
    }
};

// Load Save1, choose Save2 (or another folder) without pressing Load: nothing derived from
// the unloaded save is previewed or written, by WRITE or by "Continue".
TEST_F(LoadedSave, PreviewWriteAndContinueRefuseASaveThatIsNotLoaded) {
    dir.write("other/Save1.ini", save_text(SaveSpec{}));
    const auto before = snapshot(dir.path());
    state.whole_team = true;
    state.stat_inputs[1] = "+10";
    state.preview_text = "kept";
    struct Case {
        const char* what;
        std::string folder;
        std::string save;
    };
    const Case cases[] = {
        {"another save of the folder", path_text(saves), "Save2.ini"},
        {"the same name in another folder", path_text(dir.path() / "other"), "Save1.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        state.folder_text = c.folder;
        state.selected_save = c.save;
        for (const bool new_file : {true, false}) {
            state.save_as_new = new_file;
            state.popup.reset();
            preview_changes(state);
            expect_refused("Cannot preview");
            state.popup.reset();
            write_action(state);
            expect_refused("Cannot write");
            EXPECT_FALSE(state.pending_confirm);
        }
        EXPECT_EQ(state.preview_text, "kept");
    }
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));

    // A question asked about the loaded save is not answered for another one.
    state.folder_text = path_text(saves);
    state.selected_save = "Save1.ini";
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(pending_write());
    state.folder_text = path_text(dir.path() / "other");
    answer_yes();
    ASSERT_TRUE(state.popup);
    EXPECT_NE(state.popup->title, "Done");
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));
}

// After "Bad character data" the previous save stays loaded with its own rows; a whole-team
// edit must not reach the broken file.
TEST_F(LoadedSave, AfterBadCharacterDataTheBrokenFileIsNotWritten) {
    dir.write("saves/Save3.ini", save_with_broken_character(3, 2));
    refresh_save_lists(state);
    state.selected_save = "Save3.ini";
    load_selected_save(state);
    ASSERT_EQ(state.popup->title, "Bad character data");
    ASSERT_EQ(state.roster_rows.size(), 3u);
    const auto before = snapshot(dir.path());

    state.whole_team = true;
    state.stat_inputs[1] = "+10";
    write_action(state);
    expect_refused("Cannot write");
    EXPECT_TRUE(same_files(snapshot(dir.path()), before));
}

TEST_F(LoadedSave, OverwriteReadsTheSaveAgainAndKeepsWhatTheWriteLeft) {
    state.selected_indices = {1};
    state.stat_inputs[1] = "+10";  // STR of character 1: 10 -> 20
    state.save_as_new = false;
    write_action(state);
    answer_yes();
    ASSERT_EQ(state.popup->title, "Done");
    const Popup done = *state.popup;
    const std::string status = state.status;

    EXPECT_EQ(state.roster_rows.at(1).stats[1], 20);
    EXPECT_EQ(state.roster_rows.at(0).stats[1], 10);
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(render(*state.loaded), read_bytes(saves / "Save1.ini"));
    EXPECT_TRUE(state.roster_current);
    EXPECT_EQ(state.status, status);
    EXPECT_EQ(state.popup->body, done.body);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{1});
    EXPECT_EQ(state.stat_inputs[1], "+10");
    EXPECT_EQ(state.preview_text, "Written to Save1.ini:\nGarrick (Knight): STR 10\u219220");

    // The next preview starts from the file on disk, as the roster now does.
    preview_changes(state);
    EXPECT_EQ(state.preview_text, "Garrick (Knight): STR 20\u219230");
}

TEST_F(LoadedSave, ANewFileLeavesTheLoadedSaveAlone) {
    state.gold_input = "+1";
    state.new_file_name = "Save7.ini";
    state.roster_rows[0].name = "as shown";
    write_action(state);
    ASSERT_EQ(state.popup->title, "Done");
    EXPECT_EQ(state.roster_rows[0].name, "as shown");  // not read again: Save1.ini unchanged
}

TEST_F(LoadedSave, RestoreIntoTheLoadedSavesFolderReadsItAgain) {
    SaveSpec bigger;
    bigger.characters.resize(5);
    bigger.characters[0].stats[1] = 64;
    dir.write("backups/20240105_134501_manual/Save1.ini", save_text(bigger));
    dir.write("backups/20240105_134501_manual/source.txt", path_text(saves));
    dir.write("backups/20240105_134502_manual/Save1.ini", "not a save");
    dir.write("backups/20240105_134502_manual/source.txt", path_text(saves));
    state.selected_indices = {0, 2};

    restore_confirmed(state, *restore_request(state, backups / "20240105_134501_manual"));
    EXPECT_FALSE(state.popup);
    ASSERT_EQ(state.roster_rows.size(), 5u);
    EXPECT_EQ(state.roster_rows[0].stats[1], 64);
    EXPECT_TRUE(state.selected_indices.empty());  // five rows now: the old picks meant others
    EXPECT_TRUE(state.roster_current);
    EXPECT_TRUE(state.status.starts_with("Restored into " + path_text(saves)));

    // A restore that leaves a file that cannot be read: the old rows stay, marked.
    state.selected_indices = {4};
    restore_confirmed(state, *restore_request(state, backups / "20240105_134502_manual"));
    EXPECT_EQ(state.roster_rows.size(), 5u);
    EXPECT_FALSE(state.roster_current);
    EXPECT_EQ(state.selected_indices, std::set<std::size_t>{4});
    EXPECT_TRUE(state.status.starts_with("Restored into "));
    EXPECT_NE(state.status.find(" Reading Save1.ini again failed, so the roster shows it as "
                                "before: Not a valid Dark Deity save"),
              std::string::npos)
        << state.status;

    // A restore that reads well makes it current again.
    restore_confirmed(state, *restore_request(state, backups / "20240105_134501_manual"));
    EXPECT_TRUE(state.roster_current);
}

TEST_F(LoadedSave, ItemsQueuedWhileTheQuestionWaitsStayQueued) {
    state.item_catalogue = {{"Potion", 321}, {"Sword", 330}};
    state.pending_items = {ItemAddition{"Potion", 321, 2}, ItemAddition{"Sword", 330, 1}};
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(pending_write());

    // Meanwhile: the Sword row removed, two rows added (one equal to a written one).
    perform_remove_item(state, 1);
    state.item_choice = "Potion";
    state.quantity_input = "2";
    perform_add_item(state);
    state.item_choice = "Sword";
    state.quantity_input = "5";
    perform_add_item(state);
    ASSERT_EQ(state.pending_items.size(), 3u);

    answer_yes();
    ASSERT_EQ(state.popup->title, "Done");
    // Written: 2 Potions and 1 Sword. The rows added after WRITE stay.
    EXPECT_EQ(state.pending_items,
              (std::vector<ItemAddition>{{"Potion", 321, 2}, {"Sword", 330, 5}}));
}

}  // namespace
}  // namespace qm::test
