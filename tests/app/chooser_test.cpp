// The in-window chooser: when it stands in for the native pickers, what it lists of a folder
// (through the environment's seam: a made-up tree, no disk), going up and into folders, the
// choice it hands on, and a listing that hangs while the window goes on.
#include <gtest/gtest.h>

#include <future>
#include <map>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/chooser.h"
#include "app/items.h"
#include "app/load.h"
#include "app/work.h"
#include "core/paths.h"
#include "support/app_fixtures.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// A made-up tree: folder → its entries; any other folder cannot be listed.
struct Tree {
    // Maps exact folder paths to their entries; any path missing here cannot be listed.
    std::map<fs::path, std::vector<FolderEntry>> folders;
    // Records each folder asked for, in the order asked.
    std::vector<fs::path> listed;

    // The closure keeps a pointer to this Tree. The fixture declares state after tree, so state is
    // destroyed first and never holds the closure past the tree.
    Environment::ListFolder lister() {
        return [this](const fs::path& folder) -> Result<std::vector<FolderEntry>> {
            listed.push_back(folder);
            const auto found = folders.find(folder);
            if (found == folders.end())
                return fail("Cannot list " + path_text(folder) + ": denied");
            return found->second;
        };
    }
};

// Gives the entries' names in the order the chooser shows them.
std::vector<std::string> names(const Chooser& chooser) {
    std::vector<std::string> out;
    for (const ChooserEntry& entry : chooser.entries) out.push_back(entry.name);
    return out;
}

struct ChooserFlow : ::testing::Test {
    TempDir dir;
    std::shared_ptr<FakePicker> picker = std::make_shared<FakePicker>();
    Tree tree;
    // This initialiser uses dir and picker, so they must stay declared above state.
    AppState state = started_state(dir.path(), picker);

    // Replaces the disk listing and the places with made-up ones. Call it before opening a chooser
    // so that no real folder is read.
    void use_tree() {
        state.env.list_folder = tree.lister();
        state.env.places = [] {
            return std::vector<Place>{{"Home", "/home/deck"}, {"Dark Deity saves", "/saves"}};
        };
    }
};

// The in-window chooser is used under Steam's Game Mode, while a controller is in use, or when no
// native picker exists. Otherwise the native picker is called exactly once. All three pick actions
// are checked for each case.
TEST_F(ChooserFlow, ItStandsInForTheNativePickerUnderSteamWithAControllerOrWithoutOne) {
    const struct {
        const char* what;
        bool under_steam;
        bool controller;
        bool native_picker;
        bool in_window;
    } cases[] = {
        {"a mouse on a desktop", false, false, true, false},
        {"Steam's Game Mode", true, false, true, true},
        {"a controller in use", false, true, true, true},
        {"no native picker at all", false, false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (auto* pick : {&browse_folder, &open_other_file, &choose_game_folder}) {
            // A fresh state per pick, and cleared picker calls, keep each count to one call.
            AppState s = started_state(dir.path(), picker);
            s.env.in_window_pickers = c.under_steam;
            s.controller_in_use = c.controller;
            if (!c.native_picker) s.env.pick = nullptr;
            picker->calls.clear();
            pick(s);
            EXPECT_EQ(s.chooser.has_value(), c.in_window);
            EXPECT_EQ(picker->calls.size(), c.in_window ? 0u : 1u);
        }
    }
}

// Folders come first, ordered by name without regard to letter case, with dot-names after the
// rest. Then come the .ini files in the same order. notes.txt is dropped, and the game-folder
// purpose lists folders only.
TEST_F(ChooserFlow, ListsFoldersThenSavesByNameWithHiddenOnesLast) {
    use_tree();
    const std::vector<FolderEntry> entries = {
        {"zeta", true},       {"Save2.ini", false},  {".steam", true},
        {"notes.txt", false}, {"alpha", true},       {"SAVE1.INI", false},
        {"Beta", true},       {"link-to-dir", true}, {".hidden.ini", false}};
    tree.folders["/home/deck"] = entries;
    const struct {
        ChooserPurpose purpose;
        std::vector<std::string> shown;
    } cases[] = {
        {ChooserPurpose::save_file,
         {"alpha", "Beta", "link-to-dir", "zeta", ".steam", "SAVE1.INI", "Save2.ini",
          ".hidden.ini"}},
        {ChooserPurpose::save_folder,  // the saves show what the folder holds
         {"alpha", "Beta", "link-to-dir", "zeta", ".steam", "SAVE1.INI", "Save2.ini",
          ".hidden.ini"}},
        {ChooserPurpose::game_folder, {"alpha", "Beta", "link-to-dir", "zeta", ".steam"}},
    };
    for (const auto& c : cases) {
        // Each purpose opens the chooser again on the same folder, and the new listing replaces
        // the old.
        open_chooser(state, c.purpose, "/home/deck");
        ASSERT_TRUE(state.chooser);
        EXPECT_TRUE(state.chooser->listed);
        EXPECT_EQ(state.chooser->problem, "");
        EXPECT_EQ(names(*state.chooser), c.shown);
        // An entry's path is the listed folder joined with its name.
        EXPECT_EQ(state.chooser->entries.front().path, fs::path("/home/deck/alpha"));
        ASSERT_EQ(state.chooser->places.size(), 2u);
        EXPECT_EQ(state.chooser->places[1].label, "Dark Deity saves");
    }
}

TEST_F(ChooserFlow, OpensOnTheNearestFolderThatListsAndSaysWhyAnotherDoesNot) {
    use_tree();
    tree.folders["/home/deck"] = {{"saves", true}};
    tree.folders["/home/deck/saves"] = {{"Save1.ini", false}};
    // The selected save's name becomes the focus once its folder is listed.
    state.selected_save = "Save1.ini";

    // A folder typed that is not there: the chooser opens on the folder above it that is.
    open_chooser(state, ChooserPurpose::save_file, "/home/deck/gone/away");
    ASSERT_TRUE(state.chooser);
    EXPECT_EQ(state.chooser->folder, fs::path("/home/deck"));
    EXPECT_EQ(state.chooser->problem, "");
    EXPECT_EQ(state.chooser->focus, "Save1.ini");  // the save chosen in the list, once shown

    // Going into a folder that cannot be listed shows why, in the chooser.
    chooser_go(state, "/home/deck/locked");
    EXPECT_EQ(state.chooser->folder, fs::path("/home/deck/locked"));
    EXPECT_TRUE(state.chooser->entries.empty());
    EXPECT_EQ(state.chooser->problem, "Cannot list /home/deck/locked: denied");
    EXPECT_FALSE(state.popup);

    // Up from a folder: the focus lands on the folder just left.
    chooser_go(state, "/home/deck/saves");
    chooser_go(state, "/home/deck");
    EXPECT_EQ(state.chooser->focus, "saves");
    EXPECT_EQ(names(*state.chooser), std::vector<std::string>{"saves"});
    // Going back down into saves makes shown differ from before, and the focus is cleared because
    // no folder was just left.
    const std::size_t shown = state.chooser->shown;
    chooser_go(state, "/home/deck/saves");
    EXPECT_NE(state.chooser->shown, shown);
    EXPECT_EQ(state.chooser->focus, "");
}

// Choosing a save folder sets the folder text and rescans the saves without loading. Choosing a
// save file loads it. Choosing a game folder sets game_dir and reads its item list. Closing leaves
// the folder text as it was.
TEST_F(ChooserFlow, TheChoiceDoesWhatTheNativePickersAnswerDoes) {
    const fs::path save = dir.write("other/Save5.ini", save_with(3, 777));
    dir.write("game/Items.csv", "Name,Description,Price\nPotion,restores 10 HP,75\n");

    open_chooser(state, ChooserPurpose::save_folder, dir.path());
    perform_frame_action(state, action::ChooserChoose{dir.path() / "other"});
    EXPECT_FALSE(state.chooser);
    EXPECT_EQ(state.folder_text, path_text(dir.path() / "other"));
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save5.ini"});
    // A new folder of saves loads nothing by itself.
    EXPECT_FALSE(state.loaded);

    state.folder_text = path_text(dir.path());
    open_chooser(state, ChooserPurpose::save_file, dir.path());
    // Going into other lists only Save5.ini, and that entry is then chosen by its full path.
    perform_frame_action(state, action::ChooserGo{dir.path() / "other"});
    ASSERT_TRUE(state.chooser);
    ASSERT_EQ(names(*state.chooser), std::vector<std::string>{"Save5.ini"});
    perform_frame_action(state, action::ChooserChoose{state.chooser->entries[0].path});
    EXPECT_FALSE(state.chooser);
    ASSERT_TRUE(state.loaded);
    EXPECT_EQ(state.loaded->source_path, save);
    EXPECT_EQ(state.status, "Loaded Save5.ini: 777 gold, 3 characters. Nothing changed yet.");

    open_chooser(state, ChooserPurpose::game_folder, dir.path());
    perform_frame_action(state, action::ChooserChoose{dir.path() / "game"});
    EXPECT_EQ(state.game_dir, std::optional<fs::path>(dir.path() / "game"));
    // The game folder's Items.csv fills the item catalogue.
    EXPECT_FALSE(state.item_catalogue.empty());

    open_chooser(state, ChooserPurpose::save_folder, dir.path());
    const std::string folder = state.folder_text;
    perform_frame_action(state, action::ChooserClose{});
    EXPECT_FALSE(state.chooser);
    EXPECT_EQ(state.folder_text, folder);
}

// A folder on a hung disk: the listing waits on its own thread while the window goes on; the
// chooser closes meanwhile, and the late listing changes nothing.
TEST_F(ChooserFlow, AHungListingNeitherStallsTheWindowNorOutlivesTheChooser) {
    // The promise holds every listing back until the test releases it, which stands in for a disk
    // that does not answer.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    state.env.list_folder = [released](const fs::path&) -> Result<std::vector<FolderEntry>> {
        released.wait();
        return std::vector<FolderEntry>{{"late", true}};
    };
    // wakes is read at the end to show that the finished listing woke the window at least once.
    const auto wakes = work_on_threads(state);

    open_chooser(state, ChooserPurpose::save_folder, "/slow/disk");
    ASSERT_TRUE(state.chooser);
    // The chooser is open, but its folder is not listed yet while the listing waits.
    EXPECT_FALSE(state.chooser->listed);
    EXPECT_TRUE(work_running(state));
    const std::optional<ProgressView> progress = work_progress(state);
    ASSERT_TRUE(progress);
    EXPECT_EQ(progress->text, "Reading the folder disk\u2026");

    perform_frame_action(state, action::ChooserGo{"/elsewhere"});  // waits for the listing
    // The folder stays the one being read, because Go does nothing while the listing is pending.
    EXPECT_EQ(state.chooser->folder, fs::path("/slow/disk"));
    perform_frame_action(state, action::ChooserClose{});  // does not
    EXPECT_FALSE(state.chooser);

    // Releasing lets the listing return; finish_work waits for it, and its late result leaves the
    // chooser closed.
    release.set_value();
    finish_work(state);
    EXPECT_FALSE(state.chooser);
    EXPECT_GE(*wakes, 1);
}

}  // namespace
}  // namespace qm::test
