// Loading a save, the pickers and drag and drop, on real temporary folders.
#include <gtest/gtest.h>

#include "app/load.h"
#include "app/save_lists.h"
#include "core/paths.h"
#include "support/app_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// Each test gets a fresh temporary folder and a shared fake picker. start() builds the state on
// that folder, so saves must be written before start() for them to be listed.
struct LoadFlow : ::testing::Test {
    TempDir dir;
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();

    AppState start() { return started_state(dir.path(), picker); }
};

TEST_F(LoadFlow, LoadReplacesRosterAndWritesTheSummary) {
    dir.write("Save1.ini", save_with(31));
    AppState state = start();
    // started_state has already selected the first save of the folder.
    ASSERT_EQ(state.selected_save, "Save1.ini");
    // These fields are seeded to show which ones a load clears and which it leaves alone.
    state.selected_indices = {1, 2};
    state.preview_text = "old preview";
    state.gold_input = "+5";

    load_selected_save(state);

    EXPECT_EQ(state.status, "Loaded Save1.ini: 12500 gold, 31 characters. Nothing changed yet.");
    ASSERT_EQ(state.roster_rows.size(), 31u);
    EXPECT_EQ(state.roster_rows[0].name, "Irving");
    // Rows keep the save's order; the 31st row is shown by its index as "#30".
    EXPECT_EQ(state.roster_rows[29].name, "Helena");
    EXPECT_EQ(state.roster_rows[30].name, "#30");
    EXPECT_TRUE(state.selected_indices.empty());
    EXPECT_TRUE(state.preview_text.empty());
    EXPECT_EQ(state.gold_input, "+5");  // the form is left alone
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.loaded->source_path, dir.path() / "Save1.ini");
    EXPECT_FALSE(state.popup);
}

// Gold is shown rounded half to even: 2.5 becomes 2 and 3.5 becomes 4, and 9999999.5 goes up to
// 10000000 because 9999999 is odd.
TEST_F(LoadFlow, GoldInTheSummaryIsRoundedHalfToEven) {
    const std::pair<double, const char*> cases[] = {
        {12500, "12500"}, {2.5, "2"}, {3.5, "4"}, {0.4, "0"}, {9999999.5, "10000000"}};
    for (const auto& [gold, shown] : cases) {
        // Each case rewrites Save1.ini and starts a new state, so no earlier load carries over.
        dir.write("Save1.ini", save_with(2, gold));
        AppState state = start();
        load_selected_save(state);
        EXPECT_EQ(state.status, std::string("Loaded Save1.ini: ") + shown +
                                    " gold, 2 characters. Nothing changed yet.")
            << gold;
    }
}

// Nothing is loaded after a failed read: no rows, selection or preview of the save before,
// and the status line says so instead of that save's summary.
TEST_F(LoadFlow, ReadFailuresDropTheLoadedSaveAndEverythingShownOfIt) {
    dir.write("Save1.ini", save_with(3));
    dir.write("Save2.ini", "[Characters]\r\n[Game Data]\r\n");  // no Storage section
    struct Case {
        std::string save;
        std::string body;
    };
    // There are three kinds of read failure: content without the [Storage] section, a missing
    // file, and an empty name, which makes the path the folder itself.
    const Case cases[] = {
        {"Save2.ini", "Not a valid Dark Deity save (missing [Storage] section)"},
        {"Save9.ini", "Cannot read " + path_text(dir.path() / "Save9.ini") + ": "},
        {"", "Cannot read " + path_text(dir.path() / "") + ": "},  // the folder itself
    };
    for (const Case& c : cases) {
        // Each case first loads Save1 and seeds a selection and a preview, so the failed load can
        // be seen to drop them.
        AppState state = start();
        state.selected_save = "Save1.ini";
        load_selected_save(state);
        ASSERT_TRUE(state.loaded);
        state.selected_indices = {0};
        state.preview_text = "Gold: 12500 \u2192 12501";

        state.selected_save = c.save;
        load_selected_save(state);

        EXPECT_FALSE(state.loaded) << c.save;
        EXPECT_TRUE(state.roster_rows.empty()) << c.save;
        ASSERT_TRUE(state.popup) << c.save;
        EXPECT_EQ(state.popup->title, "Could not read save");
        // For I/O failures, only the path prefix is fixed; the system's reason text varies, so
        // only the presence of the error-code marker is checked.
        if (c.body.starts_with("Cannot read")) {
            // "{path}: {reason}", the reason ending in the system's error code.
            EXPECT_EQ(state.popup->body.substr(0, c.body.size()), c.body);
            EXPECT_NE(state.popup->body.find("(os error "), std::string::npos);
        } else {
            EXPECT_EQ(state.popup->body, c.body);
        }
        // The status names the failed save, or says "the save" when the name is empty.
        EXPECT_EQ(state.status, "Could not load " + (c.save.empty() ? "the save" : c.save) +
                                    ". No save is loaded.");
        EXPECT_TRUE(state.selected_indices.empty());
        EXPECT_EQ(state.preview_text, "");
    }
}

// A character that cannot be decoded: the previous save stays loaded, and the rows, the gold,
// the selection and the preview on screen stay that save's; the status line says which.
TEST_F(LoadFlow, BadCharacterKeepsThePreviousDocumentAndAllThatIsShownOfIt) {
    dir.write("Save1.ini", save_with(31, 500));
    dir.write("Save2.ini", save_with_broken_character(6, 3));
    AppState state = start();
    state.selected_save = "Save1.ini";
    load_selected_save(state);
    state.selected_indices = {0, 7, 30};
    state.preview_text = "Gold: 500 \u2192 501";

    state.selected_save = "Save2.ini";
    load_selected_save(state);

    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Bad character data");
    EXPECT_EQ(state.popup->body, "#3: missing 'stats'");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.loaded->source_path, dir.path() / "Save1.ini");
    EXPECT_EQ(state.roster_rows.size(), 31u);
    // The gold of the earlier load survives too, not only the rows.
    EXPECT_EQ(state.loaded_gold, 500);
    EXPECT_EQ(state.selected_indices, (std::set<std::size_t>{0, 7, 30}));
    EXPECT_EQ(state.preview_text, "Gold: 500 \u2192 501");
    EXPECT_EQ(state.status, "Could not load Save2.ini. Save1.ini stays loaded.");

    // The same broken save loaded with nothing loaded before leaves nothing loaded, and the status
    // says so instead of naming a save.
    AppState fresh = start();
    fresh.selected_save = "Save2.ini";
    load_selected_save(fresh);
    EXPECT_FALSE(fresh.loaded);
    EXPECT_TRUE(fresh.roster_rows.empty());
    EXPECT_EQ(fresh.status, "Could not load Save2.ini. No save is loaded.");
}

TEST_F(LoadFlow, FolderTextIsTrimmedForPathsButKeptAsTyped) {
    dir.write("Save1.ini", save_with(2));
    AppState state = start();
    state.folder_text = "  " + path_text(dir.path()) + "\t ";
    load_selected_save(state);
    EXPECT_TRUE(state.loaded);
    EXPECT_EQ(state.folder_text, "  " + path_text(dir.path()) + "\t ");
    // source_path trims the folder text when it builds the path, while folder_text itself keeps
    // its padding.
    EXPECT_EQ(source_path(state.folder_text, state.selected_save), dir.path() / "Save1.ini");
}

// A typed, picked or dropped folder is absolute and normalised once it is entered: started
// later from another folder, a backup of it still names it.
TEST_F(LoadFlow, EnteredFoldersBecomeAbsoluteAndNormalised) {
    dir.write("other/Save5.ini", save_with(2));
    AppState state = start();
    // Started in the temporary folder; the paths below are relative to it.
    const fs::path started_in = fs::current_path();
    // The working directory is process-wide, so it must be set back at the end or later tests
    // would resolve paths against this folder.
    fs::current_path(dir.path());
    const fs::path relative = "other";
    // The "." and ".." parts, the trailing separator and the surrounding spaces all reduce to the
    // absolute path of the other folder.
    state.folder_text = " " + path_text(relative / "." / ".." / "other" / "") + " ";
    // folder_typed rewrites folder_text in its normalised form and lists that folder's saves
    // again.
    folder_typed(state);
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "other"));
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save5.ini"});

    picker->answer.path = relative / ".." / "other";
    browse_folder(state);
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "other"));

    // Opening a file by a relative path sets the folder to that file's absolute parent and then
    // loads the file.
    open_save_path(state, relative / "." / "Save5.ini");
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "other"));
    EXPECT_TRUE(state.loaded);
    fs::current_path(started_in);
}

TEST_F(LoadFlow, OpenOtherFileTakesAnyNameAndItsFolder) {
    dir.write("Save1.ini", save_with(2));
    const auto other = dir.write("elsewhere/copy of save.ini", save_with(4));
    dir.write("elsewhere/Save3.ini", save_with(1));
    AppState state = start();
    picker->answer.path = other;

    open_other_file(state);

    ASSERT_EQ(picker->calls.size(), 1u);
    EXPECT_EQ(picker->calls[0].first, PickerKind::save_file);
    // The save-file picker starts at the folder currently entered.
    EXPECT_EQ(picker->calls[0].second, dir.path());
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "elsewhere"));
    // The folder's list holds only Save3.ini, yet the picked file is selected and loaded by its
    // own name.
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save3.ini"});
    EXPECT_EQ(state.selected_save, "copy of save.ini");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.roster_rows.size(), 4u);
    EXPECT_EQ(state.status,
              "Loaded copy of save.ini: 12500 gold, 4 characters. Nothing changed yet.");
}

TEST_F(LoadFlow, BrowseFolderSwitchesTheListWithoutLoading) {
    dir.write("Save1.ini", save_with(2));
    dir.write("other/Save5.ini", save_with(2));
    AppState state = start();
    picker->answer.path = dir.path() / "other";

    // browse_folder switches the folder, refreshes the list and selects its first save, but loads
    // nothing.
    browse_folder(state);

    EXPECT_EQ(picker->calls.at(0).first, PickerKind::folder);
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "other"));
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save5.ini"});
    EXPECT_EQ(state.selected_save, "Save5.ini");
    EXPECT_FALSE(state.loaded);
}

TEST_F(LoadFlow, CancelledOrMissingPickerChangesNothingElse) {
    dir.write("Save1.ini", save_with(2));
    for (const bool available : {true, false}) {
        for (auto* action : {&browse_folder, &open_other_file}) {
            AppState state = start();
            // The shared picker's answer is reset on every pass so that no earlier answer leaks
            // into this one.
            picker->answer = PickerAnswer{};
            if (!available) picker->answer.unavailable = "no display";
            const std::string folder = state.folder_text;

            action(state);

            EXPECT_EQ(state.folder_text, folder);
            EXPECT_EQ(state.selected_save, "Save1.ini");
            // The status stays the start-up prompt, so neither action touched anything when the
            // picker gave no path.
            EXPECT_EQ(state.status, "Pick a save file, then press Load.");
            EXPECT_FALSE(state.loaded);
            if (available) {
                EXPECT_FALSE(state.popup);
            } else {
                ASSERT_TRUE(state.popup);
                EXPECT_EQ(state.popup->title, "File picker");
                EXPECT_EQ(state.popup->body,
                          "No file picker is available here. Type the folder into the Folder "
                          "field instead.");
            }
        }
    }
}

TEST_F(LoadFlow, ADroppedIniFileOpensLikeOpenOtherFile) {
    const auto save = dir.write("drop/SAVE7.INI", save_with(3));
    const auto text = dir.write("drop/readme.txt", "x");
    AppState state = start();

    // Not a save: said so, nothing opened.
    open_dropped_files(state, {text});
    EXPECT_FALSE(state.loaded);
    EXPECT_EQ(state.folder_text, path_text(dir.path()));
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Not opened");
    EXPECT_EQ(state.popup->body, "Drop a save file (.ini) to open it; readme.txt is not one.");
    state.popup.reset();

    // When one dropped path is a save, it is opened, and its upper-case extension is still
    // accepted.
    open_dropped_files(state, {text, save});
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "drop"));
    EXPECT_EQ(state.selected_save, "SAVE7.INI");
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.roster_rows.size(), 3u);
    EXPECT_FALSE(state.popup);
}

}  // namespace
}  // namespace qm::test
