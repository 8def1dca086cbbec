// refresh_save_lists: the save list, the preselected save and the new-file name proposals.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#ifndef _WIN32
#include <unistd.h>
#endif

#include "app/advice.h"
#include "app/initial_state.h"
#include "app/save_lists.h"
#include "core/locations.h"
#include "core/paths.h"
#include "os/errors.h"
#include "support/app_fixtures.h"
#include "support/child_process.h"

namespace qm::test {
namespace {

// One fixed instant for every age, so "seconds ago" values compare exactly between files.
const auto base_time = std::filesystem::file_time_type::clock::now();

void set_age(const std::filesystem::path& file, int seconds_ago) {
    std::filesystem::last_write_time(file, base_time - std::chrono::seconds(seconds_ago));
}

// Only the four names listed below count as saves; they come in byte order, so upper-case
// "SAVE2.INI" ('A' is 0x41) sorts before "Save1.ini" ('a' is 0x61).
TEST(SaveLists, ListsSavesInByteOrderAndProposesFreeNames) {
    TempDir dir;
    for (const char* name : {"Save1.ini", "SAVE2.INI", "battlesave.ini", "Save.ini",
                             "save3.ini.bak", "readme.txt", "Save4.ini"}) {
        dir.write(name, "x");
    }
    AppState state;
    // Spaces around the folder text are ignored when listing.
    state.folder_text = " " + path_text(dir.path()) + " ";
    refresh_save_lists(state);
    EXPECT_EQ(state.save_files,
              (std::vector<std::string>{"SAVE2.INI", "Save1.ini", "Save4.ini", "battlesave.ini"}));
#ifdef _WIN32
    // Windows names ignore letter case: SAVE2.INI takes Save2.ini.
    EXPECT_EQ(state.name_suggestions,
              (std::vector<std::string>{"Save3.ini", "Save5.ini", "Save6.ini", "Save7.ini",
                                        "Save8.ini", "Save9.ini"}));
    EXPECT_EQ(state.new_file_name, "Save3.ini");
#else
    // Here SAVE2.INI does not take Save2.ini; proposals are the six lowest free numbers: Save1 and
    // Save4 are taken, giving 2, 3, 5, 6, 7 and 8.
    EXPECT_EQ(state.name_suggestions,
              (std::vector<std::string>{"Save2.ini", "Save3.ini", "Save5.ini", "Save6.ini",
                                        "Save7.ini", "Save8.ini"}));
    // The new-file name is the first proposal.
    EXPECT_EQ(state.new_file_name, "Save2.ini");
#endif
}

// Ages 300, 100 and 200 seconds make Save2.ini the newest.
TEST(SaveLists, SelectionStaysWhenListedElseTheNewestSave) {
    TempDir dir;
    set_age(dir.write("Save1.ini", "x"), 300);
    set_age(dir.write("Save2.ini", "x"), 100);
    set_age(dir.write("Save3.ini", "x"), 200);
    AppState state;
    state.folder_text = path_text(dir.path());

    state.selected_save = "Save3.ini";
    refresh_save_lists(state);
    EXPECT_EQ(state.selected_save, "Save3.ini");

    // "save3.ini" does not match "Save3.ini" even where names ignore case, so the newest save is
    // chosen instead.
    state.selected_save = "save3.ini";  // the match is exact
    refresh_save_lists(state);
    EXPECT_EQ(state.selected_save, "Save2.ini");

    // Save1.ini and Save2.ini are now both 100 seconds old; the later name, Save2.ini, wins.
    set_age(dir.path() / "Save1.ini", 100);  // a tie goes to the later name
    state.selected_save = "Save7.ini";
    refresh_save_lists(state);
    EXPECT_EQ(state.selected_save, "Save2.ini");
}

TEST(SaveLists, NewFileNameIsReplacedOnlyWhenEmptyOrTaken) {
    TempDir dir;
    for (const char* name : {"Save1.ini", "Save2.ini", "Save4.ini"}) dir.write(name, "x");
    struct Case {
        const char* before;
        const char* after;
    };
    // Empty and taken names get the first free proposal, Save3.ini; "Mine.ini" is kept, and so is
    // "save2.ini" on every system, since the case check expects it.
    for (const Case& c : {Case{"", "Save3.ini"}, Case{"Save2.ini", "Save3.ini"},
                          Case{"Mine.ini", "Mine.ini"}, Case{"save2.ini", "save2.ini"}}) {
        AppState state;
        state.folder_text = path_text(dir.path());
        state.new_file_name = c.before;
        refresh_save_lists(state);
        EXPECT_EQ(state.new_file_name, c.after) << c.before;
    }
}

TEST(SaveLists, FullOrMissingFolders) {
    TempDir dir;
    // Save1.ini to Save99.ini fill every number, so there is no proposal and the taken Save5.ini
    // is emptied; a full folder writes no note.
    for (int n = 1; n <= 99; ++n) dir.write("Save" + std::to_string(n) + ".ini", "x");
    AppState state;
    state.folder_text = path_text(dir.path());
    state.new_file_name = "Save5.ini";
    refresh_save_lists(state);
    EXPECT_EQ(state.save_files.size(), 99u);
    EXPECT_TRUE(state.name_suggestions.empty());
    EXPECT_EQ(state.new_file_name, "");
    EXPECT_EQ(state.save_list_note, "");

    // A missing folder empties the list and the selection, writes a note naming the folder, and
    // proposes the six names from Save1.ini.
    state.folder_text = path_text(dir.path() / "missing");
    refresh_save_lists(state);
    EXPECT_TRUE(state.save_files.empty());
    EXPECT_TRUE(state.save_list_note.starts_with("Cannot list the saves in " +
                                                 path_text(dir.path() / "missing") + ": "))
        << state.save_list_note;
    // The note ends with the system's reason, which os_error_code can read back as an error code.
    EXPECT_TRUE(os_error_code(state.save_list_note)) << state.save_list_note;
    EXPECT_EQ(state.selected_save, "");
    EXPECT_EQ(state.name_suggestions.size(), 6u);
    EXPECT_EQ(state.new_file_name, "Save1.ini");
}

#ifndef _WIN32
// The real condition: a folder the user may not list. The list stays empty and one line names
// the folder and the reason; listing a readable folder again clears it.
TEST(SaveLists, AFolderThatCannotBeListedSaysWhy) {
    TempDir dir;
    const std::filesystem::path locked = dir.path() / "locked";
    dir.write("locked/Save1.ini", "x");
    ChildOptions options;
    const std::optional<UnprivilegedUser> user = nobody();
    // Permission bits do not stop root from reading, so as root the listing runs as an
    // unprivileged user, and the temporary folder is opened to others so that user can reach the
    // locked one.
    if (::geteuid() == 0) {
        if (!user) GTEST_SKIP() << "no unprivileged user to try it as";
        options.user = user->user;
        options.group = user->group;
        std::filesystem::permissions(dir.path(), std::filesystem::perms(0755));
    }
    // 0300 allows writing and entering but not reading, so listing fails with EACCES.
    std::filesystem::permissions(locked, std::filesystem::perms(0300));  // no reading
    AppState state;
    state.folder_text = path_text(locked);
    // The listing runs in a child process so the change of user stays out of the test process; the
    // report holds the count, the note, and the note after listing a readable folder, which must
    // be empty.
    const ChildOutcome outcome = run_in_child(
        [&state, &dir] {
            refresh_save_lists(state);
            std::string report =
                std::to_string(state.save_files.size()) + "|" + state.save_list_note;
            state.folder_text = path_text(dir.path());
            refresh_save_lists(state);
            return report + "|" + state.save_list_note;
        },
        options);
    // Read permission comes back before the checks, so the folder can be removed afterwards
    // whatever the outcome.
    std::filesystem::permissions(locked, std::filesystem::perms(0700));
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_EQ(outcome.report, "0|Cannot list the saves in " + path_text(locked) + ": " +
                                  os::error_reason(EACCES) + "|");
}
#endif

TEST(InitialState, ListsTheFolderButLoadsNothing) {
    TempDir dir;
    dir.write("Save1.ini", save_with(2));
    const AppState state = started_state(dir.path());
    EXPECT_EQ(state.folder_text, path_text(dir.path()));
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save1.ini"});
    EXPECT_EQ(state.selected_save, "Save1.ini");
    // With Save1.ini taken, the first proposal is Save2.ini.
    EXPECT_EQ(state.new_file_name, "Save2.ini");
    EXPECT_EQ(state.backup_dir, dir.path() / "backups");
    EXPECT_EQ(state.status, "Pick a save file, then press Load.");
    EXPECT_FALSE(state.loaded);
    EXPECT_TRUE(state.roster_rows.empty());
    EXPECT_EQ(state.quantity_input, "1");
    EXPECT_TRUE(state.save_as_new);
    EXPECT_FALSE(state.game_dir);
    EXPECT_TRUE(state.item_catalogue.empty());
}

// The game-folder search is counted to show the start asks for it exactly once; the one row of
// Items.csv gives one catalogue item.
TEST(InitialState, ItemsComeFromTheGameFolderTheEnvironmentFinds) {
    TempDir dir;
    const auto game = dir.path() / "Dark Deity";
    dir.write("Dark Deity/Items.csv", "Name,Description\r\nPotion,restores 10 HP\r\n");
    Environment env = fake_environment(std::make_shared<FakePicker>());
    int searches = 0;
    env.find_game_folder = [&] {
        ++searches;
        return std::optional<std::filesystem::path>(game);
    };
    const AppState state = make_initial_state(dir.path(), dir.path() / "backups", env);
    EXPECT_EQ(searches, 1);
    EXPECT_EQ(state.game_dir, game);
    ASSERT_EQ(state.item_catalogue.size(), 1u);
    EXPECT_EQ(state.item_catalogue.front().id, 321u);

    // With no search function the start still succeeds, with an empty catalogue.
    env.find_game_folder = nullptr;  // a system without a game folder
    EXPECT_TRUE(make_initial_state(dir.path(), dir.path() / "backups", env).item_catalogue.empty());
}

// The start removes what an interrupted run left and says so; the temporary file is never
// listed or proposed as a save.
TEST(InitialState, LeftoversOfAnInterruptedRunAreRemovedAndTold) {
    // One leftover sits in the save folder and one inside a backup; the status names the backup
    // one by its path under the backup folder.
    TempDir dir;
    dir.write("Save1.ini", save_with(2));
    dir.write("Save1.ini.tmp", "cut off");
    dir.write("backups/20240105_134501_manual/copying.tmp", "cut off");
    const Environment env = fake_environment(std::make_shared<FakePicker>());
    const AppState state = make_initial_state(dir.path(), dir.path() / "backups", env);
    EXPECT_EQ(state.status,
              "Removed 2 files left by an interrupted write or backup: Save1.ini.tmp, " +
                  path_text(std::filesystem::path("20240105_134501_manual") / "copying.tmp") + ".");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "Save1.ini.tmp"));
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save1.ini"});
    // A second start finds nothing left, so it gives the ordinary status.
    EXPECT_EQ(make_initial_state(dir.path(), dir.path() / "backups", env).status,
              "Pick a save file, then press Load.");
}

// An empty list at start says where the save folder was looked for, or which folder is
// empty, and how to choose one, instead of a bare "." and an empty list.
TEST(InitialState, NoSavesSaysWhereItLookedAndHowToChoose) {
    TempDir dir;
    const std::string empty = path_text(dir.path() / "empty");
    std::filesystem::create_directories(dir.path() / "empty");
    const std::string choose =
        " Choose the save folder with \"Browse folder\u2026\", type it into the Folder field or "
        "drop a save onto the window.";
    struct Case {
        std::filesystem::path folder;
        std::filesystem::path game_default;
        std::string status;
    };
    // When the folder is the game's default save folder, the status says so; otherwise it names
    // only the empty folder.
    std::vector<Case> cases{
        {empty, empty, "No saves in " + empty + ", the game's save folder." + choose},
        {empty, dir.path() / "elsewhere", "No saves in " + empty + "." + choose},
    };
#ifndef _WIN32
    // The default without a Proton save folder is the current folder (the tests' build folder,
    // which holds no saves).
    if (const auto here = list_save_files("."); here && here->empty()) {
        // Only added where "." holds no saves, so this case cannot fail because of the folder the
        // tests run in.
        cases.push_back({".", ".",
                         "No Dark Deity save folder found: Quillmere looked for "
                         "steamapps/compatdata/\u2026/Dark_Deity inside the Steam libraries of "
                         "~/.steam/steam, ~/.local/share/Steam and ~/.var/app/"
                         "com.valvesoftware.Steam (Flatpak)." +
                             choose});
    }
#endif
    for (const Case& c : cases) {
        Environment env = fake_environment(std::make_shared<FakePicker>());
        // Each case gets its own default, compared with the folder the start is given.
        env.default_save_folder = [&c] { return c.game_default; };
        const AppState state = make_initial_state(c.folder, dir.path() / "backups", env);
        EXPECT_TRUE(state.save_files.empty());
        EXPECT_EQ(state.status, c.status) << path_text(c.folder);
    }
}

}  // namespace
}  // namespace qm::test
