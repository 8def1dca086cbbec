// The WRITE action and the guarded write, on real temporary folders.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/backups.h"
#include "app/change_form.h"
#include "app/load.h"
#include "app/write.h"
#include "core/backups.h"
#include "core/change_set.h"
#include "core/paths.h"
#include "os/fault_hook.h"
#include "support/child_process.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// The fixture save holds 12500 gold and every WriteFlow test starts with a +1 gold input, so this
// is the single change line those writes show.
const std::string gold_line = "Gold: 12500 \u2192 12501";
// Refusal text for any new name that fails the check, shown under the title File name.
const std::string bad_name = "The name must end in .ini and contain no path (e.g. Save3.ini).";

// Fixture over SaveFolderTest; SetUp adds a +1 gold input so a WRITE always has one change to
// make.
class WriteFlow : public SaveFolderTest {
  protected:
    void SetUp() override {
        SaveFolderTest::SetUp();
        state.gold_input = "+1";
    }

    // pending_confirm may hold a write or a restore question; this yields the PendingWrite, or
    // nullptr when nothing or another kind is waiting.
    const PendingWrite* pending_write() const {
        return state.pending_confirm ? std::get_if<PendingWrite>(&*state.pending_confirm) : nullptr;
    }

    // Expected bytes of a write: the save's bytes with only the gold edit applied.
    static std::string with_gold_edit(const std::string& bytes) {
        // Builds the expected bytes by the same route as a write: parse, apply a ChangeSet with
        // only +1 gold, render; the EXPECT flags a change set that does not apply.
        SaveDocument doc = parsed(bytes);
        ChangeSet changes;
        changes.gold = AmountEdit{AmountEdit::Mode::add, 1};
        EXPECT_TRUE(apply_change_set(changes, doc));
        return render(doc);
    }
    // Reads Save1.ini as it is on disk at the call, so call it before anything overwrites the
    // source.
    std::string save1_with_gold_edit() const {
        return with_gold_edit(read_bytes(saves / "Save1.ini"));
    }
};

TEST_F(WriteFlow, NewFileNamesAreCheckedBeforeAnythingIsWritten) {
    struct Case {
        const char* typed;
        const char* written;  // nullptr: refused with the "File name" message
    };
    // Surrounding spaces are trimmed and the extension check ignores letter case; a bare .ini,
    // another extension, either path separator, a drive prefix, a parent step, a trailing extra
    // extension and an empty name are refused. The accepted names are not yet in the folder, so
    // they are written without a question.
    const Case cases[] = {
        {"Save3.INI", "Save3.INI"}, {"  Save5.ini  ", "Save5.ini"},
        {"a.ini", "a.ini"},         {"Save3.txt", nullptr},
        {".ini", nullptr},          {"sub\\Save3.ini", nullptr},
        {"C:Save3.ini", nullptr},   {"../Save3.ini", nullptr},
        {"sub/Save3.ini", nullptr}, {"", nullptr},
        {"Save3.ini.bak", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        // Snapshot of the whole temporary folder, backups included, so a refused name is shown to
        // make no backup either.
        const auto before = snapshot(dir.path());
        // Each case asserts its own popup, so the previous one is cleared first.
        state.popup.reset();
        state.new_file_name = c.typed;
        write_action(state);
        ASSERT_TRUE(state.popup);
        EXPECT_FALSE(state.pending_confirm);
        if (c.written == nullptr) {
            EXPECT_EQ(state.popup->title, "File name");
            EXPECT_EQ(state.popup->body, bad_name);
            EXPECT_TRUE(SaveFolder::same_files(snapshot(dir.path()), before));
        } else {
            EXPECT_EQ(state.popup->title, "Done");
            EXPECT_EQ(gold_of(saves / c.written), 12501);
        }
    }
    // The name check on its own: .INI alone is refused just as .ini is.
    EXPECT_TRUE(is_valid_new_file_name("x.ini"));
    EXPECT_FALSE(is_valid_new_file_name(".INI"));
}

TEST_F(WriteFlow, SourceNameIsRefusedOnlyWithTheSameLetterCase) {
    const auto before = snapshot(dir.path());
    // The source name is refused before any write, also with surrounding spaces and a tab.
    for (const char* typed : {"Save1.ini", " Save1.ini\t"}) {
        state.new_file_name = typed;
        write_action(state);
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "File name");
        EXPECT_EQ(state.popup->body,
                  "Same as the source file. Pick another name or use 'Overwrite the source "
                  "file'.");
        EXPECT_TRUE(SaveFolder::same_files(snapshot(dir.path()), before));
    }

    // Another letter case is another name: it asks when the file system finds it (Windows),
    // and is written as a new file where names differ by case (Linux).
    state.popup.reset();
    state.new_file_name = "save1.ini";
    // Whether save1.ini is found depends on whether the file system matches names regardless of
    // case, and that picks the branch.
    const bool found = fs::exists(saves / "save1.ini");
    write_action(state);
    if (found) {
        ASSERT_TRUE(pending_write());
        EXPECT_EQ(pending_write()->message,
                  "save1.ini already exists. Overwrite it? (a backup is made first)");
    } else {
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Done");
        EXPECT_TRUE(same_bytes(read_bytes(saves / "save1.ini"), save1_with_gold_edit()));
        // Snapshot keys are relative to the temporary folder, hence the saves/ prefix.
        EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), before.at("saves/Save1.ini")));
    }
}

TEST_F(WriteFlow, ExistingNameAsksAndContinueWritesIt) {
    const auto before = snapshot(dir.path());
    // Save2.ini already exists, so write_action only queues a question; the pending write carries
    // the target, the overwrite permission and the lines, and nothing is written until it is
    // answered.
    state.new_file_name = "Save2.ini";
    write_action(state);
    ASSERT_TRUE(pending_write());
    EXPECT_EQ(pending_write()->message,
              "Save2.ini already exists. Overwrite it? (a backup is made first)");
    EXPECT_EQ(pending_write()->target, saves / "Save2.ini");
    EXPECT_TRUE(pending_write()->allow_overwrite);
    EXPECT_EQ(pending_write()->change_lines, std::vector<std::string>{gold_line});
    EXPECT_EQ(state.preview_text, gold_line);
    EXPECT_FALSE(state.popup);
    EXPECT_TRUE(
        SaveFolder::same_files(snapshot(dir.path()), before));  // nothing written, no backup yet

    // Answering yes writes Save1.ini plus the edit over Save2.ini and leaves the source alone; the
    // backup holds the old Save2.ini.
    perform_frame_action(state, action::AnswerYes{});
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save2.ini"), save1_with_gold_edit()));
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), before.at("saves/Save1.ini")));
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(made[0].filename().string().ends_with("_before-write"));
    EXPECT_TRUE(same_bytes(read_bytes(made[0] / "Save2.ini"), before.at("saves/Save2.ini")));
}

TEST_F(WriteFlow, OverwriteAlwaysAsksThenContinueWritesAndCancelDoesNot) {
    const auto before = snapshot(dir.path());
    // Overwrite mode targets the loaded save whatever the name field holds, and asks before
    // writing.
    state.save_as_new = false;
    state.new_file_name = "Save9.ini";  // ignored in overwrite mode
    write_action(state);
    ASSERT_TRUE(pending_write());
    EXPECT_EQ(pending_write()->message,
              "Overwrite the source file Save1.ini? A backup is made automatically first.");
    EXPECT_EQ(pending_write()->target, saves / "Save1.ini");
    EXPECT_EQ(pending_write()->change_lines, std::vector<std::string>{gold_line});

    // Cancel: dropped, nothing written.
    perform_frame_action(state, action::AnswerNo{});
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_TRUE(SaveFolder::same_files(snapshot(dir.path()), before));

    // Asked again, yes writes the edit over the source; the single backup holds its old bytes, and
    // both status and popup name that backup.
    write_action(state);
    ASSERT_TRUE(pending_write());
    perform_frame_action(state, action::AnswerYes{});
    EXPECT_TRUE(
        same_bytes(read_bytes(saves / "Save1.ini"), with_gold_edit(before.at("saves/Save1.ini"))));
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(same_bytes(read_bytes(made[0] / "Save1.ini"), before.at("saves/Save1.ini")));
    const std::string backup = path_text(made[0]);
    EXPECT_EQ(state.status, "Wrote Save1.ini. Backup: " + backup +
                                ". Turn off Steam Cloud if your save gets reverted.");
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    EXPECT_EQ(state.popup->body, "Wrote Save1.ini in " + path_text(saves) + "\nBackup: " + backup +
                                     "\n\nStart the game and load this slot to check it.");
    // The lines in the preview box are written, not waiting.
    EXPECT_EQ(state.preview_text, "Written to Save1.ini:\n" + gold_line);
}

// A save with other names (hard links) gets a new file under its own name; the other names
// keep the old content, and the player is told so.
TEST_F(WriteFlow, OtherNamesOfTheSaveAreTold) {
    // Both links are made outside the saves folder, so they are other names of Save1.ini without
    // joining the save list.
    const std::string old_bytes = read_bytes(saves / "Save1.ini");
    fs::create_hard_link(saves / "Save1.ini", dir.path() / "linked-a.ini");
    fs::create_hard_link(saves / "Save1.ini", dir.path() / "linked-b.ini");
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(pending_write());
    perform_frame_action(state, action::AnswerYes{});

    // Two links give the count 2 in the message.
    const std::string told = "Save1.ini has 2 other names; they keep the old content.";
    EXPECT_TRUE(state.status.ends_with(". " + told)) << state.status;
    ASSERT_TRUE(state.popup);
    EXPECT_NE(state.popup->body.find("\n" + told + "\n"), std::string::npos) << state.popup->body;
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), with_gold_edit(old_bytes)));
    // A linked name still reads the old bytes, so the write replaced the name Save1.ini rather
    // than writing into the shared file.
    EXPECT_TRUE(same_bytes(read_bytes(dir.path() / "linked-a.ini"), old_bytes));

    // A save with no other name: nothing is told.
    state.popup.reset();
    // After that write Save1.ini has no other names, so the next overwrite adds no note and the
    // status ends with the usual sentence.
    write_action(state);
    perform_frame_action(state, action::AnswerYes{});
    EXPECT_TRUE(state.status.ends_with("gets reverted.")) << state.status;
}

TEST_F(WriteFlow, FreeNameIsWrittenAtOnceAndTheListsFollow) {
    // Name, id 321 and quantity 2, queued by hand so the write carries two change lines.
    state.pending_items.push_back(ItemAddition{"Potion", 321, 2});
    state.new_file_name = "Save7.ini";
    write_action(state);
    EXPECT_FALSE(state.pending_confirm);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    EXPECT_EQ(gold_of(saves / "Save7.ini"), 12501);
    // No temporary file is left next to the target.
    EXPECT_FALSE(fs::exists(saves / "Save7.ini.tmp"));
    // A successful write empties the item queue and prefixes the preview with "Written to", while
    // the form inputs stay as typed.
    EXPECT_TRUE(state.pending_items.empty());
    EXPECT_EQ(state.preview_text,
              "Written to Save7.ini:\n" + gold_line + "\nAdd 2 \u00D7 Potion (id 321)");
    EXPECT_EQ(state.gold_input, "+1");  // the form stays
    // The lists are refreshed: Save7.ini joins the save list, drops out of the name suggestions,
    // and the name field moves off it.
    EXPECT_NE(std::find(state.save_files.begin(), state.save_files.end(), "Save7.ini"),
              state.save_files.end());
    EXPECT_EQ(std::find(state.name_suggestions.begin(), state.name_suggestions.end(), "Save7.ini"),
              state.name_suggestions.end());
    EXPECT_NE(state.new_file_name, "Save7.ini");

    // The backup is taken before the write, so it holds Save1.ini, Save2.ini and source.txt with
    // the folder text, but not Save7.ini.
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_TRUE(SaveFolder::same_files(
        snapshot(made[0]),
        (std::map<std::string, std::string>{{"Save1.ini", read_bytes(saves / "Save1.ini")},
                                            {"Save2.ini", read_bytes(saves / "Save2.ini")},
                                            {"source.txt", state.folder_text}})));
    EXPECT_TRUE(state.status.starts_with("Wrote Save7.ini. Backup: " + path_text(made[0])));
}

// "Done" says where the file went, and when the game will not read its name, says so.
TEST_F(WriteFlow, DoneNamesTheFolderAndWarnsOfANameTheGameDoesNotRead) {
    // hello.ini passes the name check and is written, but the popup adds a warning and the save
    // list leaves it out.
    state.new_file_name = "hello.ini";
    write_action(state);
    ASSERT_TRUE(state.popup);
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    const std::vector<fs::path> made = list_backups(backups);
    ASSERT_EQ(made.size(), 1u);
    EXPECT_EQ(state.popup->body,
              "Wrote hello.ini in " + path_text(saves) + "\nBackup: " + path_text(made[0]) +
                  "\n\nThe game will not load hello.ini: it reads only saves named "
                  "Save{number}.ini and battlesave.ini, and the save list here does not offer it "
                  "either. To play it, write again under a name such as Save3.ini.");
    EXPECT_EQ(gold_of(saves / "hello.ini"), 12501);
    EXPECT_EQ(std::find(state.save_files.begin(), state.save_files.end(), "hello.ini"),
              state.save_files.end());
}

// A save opened under a name the list does not offer stays the chosen one after the write's
// refresh of the lists, so Preview and WRITE go on acting on it.
TEST_F(WriteFlow, TheLoadedFileStaysChosenAfterTheWrite) {
    // A copy under a name the save list does not offer, opened by its path.
    fs::copy_file(saves / "Save1.ini", saves / "copy of save.ini");
    open_save_path(state, saves / "copy of save.ini");
    ASSERT_FALSE(state.popup) << state.popup->body;
    state.new_file_name = "Save7.ini";
    write_action(state);
    ASSERT_TRUE(state.popup);
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    // The refresh after the write keeps this file selected, so the second write still takes it as
    // its source.
    EXPECT_EQ(state.selected_save, "copy of save.ini");

    state.popup.reset();
    state.new_file_name = "Save8.ini";
    write_action(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_EQ(gold_of(saves / "Save8.ini"), 12501);
}

TEST_F(WriteFlow, NothingToChangeAndUnbuildableChangesWriteNothing) {
    const auto before = snapshot(dir.path());
    state.new_file_name = "Save7.ini";
    // Setting gold to the value it already has builds a change set with nothing to do: the preview
    // says so, and neither a popup nor a question appears.
    state.gold_input = "12500";  // already the save's gold
    write_action(state);
    EXPECT_EQ(state.preview_text, "(Nothing to change)");
    EXPECT_FALSE(state.popup);
    EXPECT_FALSE(state.pending_confirm);

    // An empty gold input leaves no change at all, which is refused with a popup.
    state.gold_input = "";
    write_action(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Cannot write");
    EXPECT_EQ(state.popup->body, "No changes entered.");

    // Builds, but cannot be applied to the file on disk.
    state.selected_indices = {7};
    // The only change is now a STR edit on character 7, which the fixture save lacks, so it fails
    // to apply; the folder stays untouched through all three attempts.
    state.stat_inputs[1] = "+1";
    write_action(state);
    EXPECT_EQ(state.popup->title, "Cannot write");
    EXPECT_EQ(state.popup->body, "missing [Characters] 7");
    EXPECT_EQ(state.preview_text, "(Nothing to change)");
    EXPECT_TRUE(SaveFolder::same_files(snapshot(dir.path()), before));
}

TEST_F(WriteFlow, GameRunningRefusesOnlyInTheGamesSaveFolder) {
    struct Case {
        bool game_folder_is_save_folder;
        bool running;
        bool refused;
        int checks;
    };
    // Fields: game folder is the save folder, game running, expected refusal, expected count of
    // running checks; the check is asked once only when the folder is the game's.
    const Case cases[] = {
        {true, true, true, 1},
        {true, false, false, 1},
        {false, true, false, 0},  // another folder: the task list is never taken
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(n);
        // Save7, Save8, Save9: each case writes to a free name, so a success needs no question.
        const std::string name = "Save" + std::to_string(7 + n++) + ".ini";
        // game_folder, game_running and game_checks are fixture members; game_checks is reset so
        // each case counts only its own write.
        game_folder = c.game_folder_is_save_folder ? saves : dir.path() / "game-saves";
        game_running = c.running;
        game_checks = 0;
        state.popup.reset();
        // A refusal must leave the backup count as it was, so the running check comes before the
        // backup.
        const std::size_t backups_before = list_backups(backups).size();
        state.new_file_name = name;
        write_action(state);
        EXPECT_EQ(game_checks, c.checks);
        ASSERT_TRUE(state.popup);
        if (c.refused) {
            EXPECT_EQ(state.popup->title, "Game is running");
            EXPECT_EQ(state.popup->body, "Quit Dark Deity completely and try again.");
            EXPECT_FALSE(fs::exists(saves / name));
            EXPECT_EQ(list_backups(backups).size(), backups_before);
        } else {
            EXPECT_EQ(state.popup->title, "Done");
            EXPECT_TRUE(fs::exists(saves / name));
        }
    }

    // Without a running-check in the environment nothing asks the real system: the write
    // goes ahead.
    game_folder = saves;
    // With no running check at all, the game's own folder is written to without a refusal.
    state.env.game_is_running = nullptr;
    state.popup.reset();
    state.new_file_name = "Save20.ini";
    write_action(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
}

// The game's folder as the Folder field may spell it: the refusal holds for every spelling
// that names the same folder on disk.
TEST_F(WriteFlow, GameRunningRefusalSeesThroughOtherSpellings) {
    // Two spellings of the same folder: a trailing ./ and a step up and back down.
    std::vector<std::string> spellings = {path_text(saves / "." / ""),
                                          path_text(saves / ".." / "saves")};
#ifdef _WIN32
    // On Windows an ASCII-uppercased path names the same folder; subtracting 32 maps a to A.
    std::string upper = path_text(saves);
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; });
    spellings.push_back(upper);
#else
    // Steam reaches its folder through ~/.steam/steam, a link; players type the real path.
    fs::create_directory_symlink(saves, dir.path() / "steam-link");
    spellings.push_back(path_text(dir.path() / "steam-link"));
#endif
    game_folder = saves;
    game_running = true;
    for (const std::string& spelling : spellings) {
        SCOPED_TRACE(spelling);
        state.popup.reset();
        state.folder_text = spelling;
        state.new_file_name = "Save7.ini";
        write_action(state);
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Game is running");
        EXPECT_FALSE(fs::exists(saves / "Save7.ini"));
        // The backup folder is not even created, so for every spelling the refusal comes before
        // the backup step.
        EXPECT_FALSE(fs::exists(backups));
    }
}

#ifndef _WIN32
// A save that would need gigabytes to write: the write ends with its failure message, and
// the next write in the same window goes through. Run with a real address-space limit.
TEST(WriteChanges, OutOfMemoryEndsTheWriteWithAMessageAndTheWindowGoesOn) {
    // Skipped where the child's memory limit cannot be enforced.
    if (!memory_limits_work())
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    SaveFolder f;
    // Twenty thousand empty gold lines before the real gold value of 150 KB: a gold change
    // rebuilds each of them with the whole new value.
    std::vector<Section> sections = save_sections(SaveSpec{});
    // At about 150 KB per rebuilt line, 20,000 lines would need roughly 3 GB.
    std::vector<std::string> game(20'000, value_line("0", ""));
    game.push_back(value_line("0", Records().number(3).number(12500).repeat(0, 6'000).hex()));
    sections[0].lines = std::move(game);
    f.dir.write("saves/Save1.ini", save_text(sections));
    // Status set to Loaded so the report can show it is unchanged after the failure.
    f.state.status = "Loaded";
    const auto before = SaveFolder::snapshot(f.saves);
    ChangeSet changes;
    changes.gold = AmountEdit{AmountEdit::Mode::add, 1};

    ChildOptions limited;
    // 256 << 20 bytes is 256 MiB of headroom, far below what the first write would need.
    limited.memory_headroom = std::size_t{256} << 20;
    // Both writes run in one child, so the second shows the same process goes on after the
    // failure; the report joins the first popup, the status, and the second popup's title.
    const ChildOutcome outcome = run_in_child(
        [&] {
            write_changes(f.state, changes, f.saves / "Save7.ini", false);
            std::string report = f.state.popup ? f.state.popup->title + ": " + f.state.popup->body
                                               : std::string("no message");
            report += "\nstatus: " + f.state.status + "\n";
            // Switching the source to Save2.ini, a normal save, lets the second write to Save8.ini
            // succeed.
            f.state.selected_save = "Save2.ini";
            write_changes(f.state, changes, f.saves / "Save8.ini", false);
            return report + (f.state.popup ? f.state.popup->title : "no message");
        },
        limited);

    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_EQ(outcome.report,
              "Write failed (source file unchanged): Out of memory\nstatus: Loaded\nDone");
    // Checked here after the child ended: apart from Save8.ini the folder equals the snapshot, so
    // the failed write left no Save7.ini.
    auto after = SaveFolder::snapshot(f.saves);
    ASSERT_TRUE(after.contains("Save8.ini"));
    after.erase("Save8.ini");
    EXPECT_TRUE(SaveFolder::same_files(after, before));
}
#endif

TEST(WriteChanges, EveryFailedStepLeavesFilesStatusAndItemsAsTheyWere) {
    struct Case {
        const char* what;
        // arrange changes the folder or the change set before the write; message is only the
        // expected start of the popup body, since system error text may follow.
        std::function<void(SaveFolder&, ChangeSet&)> arrange;
        const char* target;
        bool allow_overwrite;
        std::function<std::string(const SaveFolder&)> message;  // expected beginning
    };
    // Save2.ini exists and overwriting is not allowed, so that write is refused instead of asking;
    // a non-empty directory named Save8.ini makes renaming the temporary file onto it fail even
    // with overwriting allowed.
    const Case cases[] = {
        {"source gone", [](SaveFolder& f, ChangeSet&) { fs::remove(f.saves / "Save1.ini"); },
         "Save7.ini", false,
         [](const SaveFolder& f) {
             return "Cannot read " + path_text(f.saves / "Save1.ini") + ": ";
         }},
        {"change set no longer applies",
         [](SaveFolder&, ChangeSet& changes) {
             changes.character_edits[40].level = AmountEdit{AmountEdit::Mode::set, 3};
         },
         "Save7.ini", false,
         [](const SaveFolder&) { return std::string("missing [Characters] 40"); }},
        {"storage full",
         [](SaveFolder&, ChangeSet& changes) {
             changes.item_additions.push_back(ItemAddition{"Potion", 321, 600});
         },
         "Save7.ini", false,
         [](const SaveFolder&) { return std::string("Storage is full, not enough empty slots"); }},
        {"backup impossible",
         [](SaveFolder& f, ChangeSet&) {
             // A regular file named blocker stands where the backup folder's parent must be, so
             // creating the backup folder fails.
             f.dir.write("blocker", "x");
             f.state.backup_dir = f.dir.path() / "blocker" / "backups";
         },
         "Save7.ini", false,
         [](const SaveFolder&) { return std::string("Cannot create backup folder: "); }},
        {"target exists", [](SaveFolder&, ChangeSet&) {}, "Save2.ini", false,
         [](const SaveFolder& f) { return path_text(f.saves / "Save2.ini") + " already exists"; }},
        {"rename fails",
         [](SaveFolder& f, ChangeSet&) { fs::create_directories(f.saves / "Save8.ini" / "inner"); },
         "Save8.ini", true,
         [](const SaveFolder&) { return std::string("Renaming temp file failed: "); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SaveFolder f;
        // One queued item and the Loaded status are the state every failure must leave as it was.
        f.state.pending_items = {ItemAddition{"Potion", 321, 1}};
        f.state.status = "Loaded";
        ChangeSet changes;
        changes.gold = AmountEdit{AmountEdit::Mode::add, 1};
        c.arrange(f, changes);
        // Taken after arrange, so the arranged changes count as the before state.
        const auto before = SaveFolder::snapshot(f.saves);
        write_changes(f.state, changes, f.saves / c.target, c.allow_overwrite);
        ASSERT_TRUE(f.state.popup);
        EXPECT_EQ(f.state.popup->title, "Write failed (source file unchanged)");
        EXPECT_TRUE(f.state.popup->body.starts_with(c.message(f))) << f.state.popup->body;
        EXPECT_TRUE(SaveFolder::same_files(SaveFolder::snapshot(f.saves), before));
        EXPECT_EQ(f.state.status, "Loaded");
        EXPECT_EQ(f.state.pending_items.size(), 1u);
    }
}

TEST_F(WriteFlow, LaterConfirmationReplacesThePendingOne) {
    state.save_as_new = false;
    // Each write_action replaces the waiting question: first the overwrite of Save1.ini, then the
    // question for the existing Save2.ini.
    write_action(state);
    ASSERT_TRUE(pending_write());
    EXPECT_EQ(pending_write()->target, saves / "Save1.ini");

    state.save_as_new = true;
    state.new_file_name = "Save2.ini";
    write_action(state);
    ASSERT_TRUE(pending_write());
    EXPECT_EQ(pending_write()->target, saves / "Save2.ini");

    // back_up_now makes one backup so there is a row to restore; the restore request then replaces
    // the write question with a PendingRestore.
    back_up_now(state);
    const std::vector<fs::path> rows = list_backups(backups);
    state.selected_backup = rows[0].filename();
    request_restore(state, rows);
    ASSERT_TRUE(state.pending_confirm);
    const auto* restore = std::get_if<PendingRestore>(&*state.pending_confirm);
    ASSERT_TRUE(restore);
    EXPECT_EQ(restore->backup, rows[0]);
}

TEST_F(WriteFlow, ContinueIsRefusedWhenTheSourceChangedMeanwhile) {
    const auto before = snapshot(dir.path());
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(pending_write());
    // Changing the selected save while the question waits makes yes refuse, and the folder,
    // backups included, stays as it was.
    state.selected_save = "Save2.ini";  // picked in the top bar while the question waited
    perform_frame_action(state, action::AnswerYes{});
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Write failed (source file unchanged)");
    EXPECT_TRUE(SaveFolder::same_files(snapshot(dir.path()), before));
}

// Counts the files read (whole-file reads: the source, the read-back) while it lives.
class ReadCounter {
  public:
    // Installs a fault hook that counts read operations and returns 0 for every call; the hook
    // captures this, so copying is deleted and the destructor clears the hook with an empty
    // function.
    ReadCounter() {
        os::set_fault_hook([this](os::FileOp op) {
            // The comparison adds 1 only for reads.
            reads_ += op == os::FileOp::read;
            return 0;
        });
    }
    ReadCounter(const ReadCounter&) = delete;
    ReadCounter& operator=(const ReadCounter&) = delete;
    ~ReadCounter() { os::set_fault_hook({}); }
    int reads() const { return reads_; }

  private:
    int reads_ = 0;
};

TEST_F(WriteFlow, WriteReadsTheSourceOnceAndContinueReadsItAfresh) {
    {
        // Without a question: the source once (for the lines and the write), then the
        // read-back of the written file.
        ReadCounter counter;
        // Save7.ini is free, so no question comes between reading the source and writing.
        state.new_file_name = "Save7.ini";
        write_action(state);
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Done");
        EXPECT_EQ(counter.reads(), 2);
    }
    EXPECT_EQ(gold_of(saves / "Save7.ini"), 12501);

    // With a question: "Continue" writes what the source holds by then.
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(pending_write());
    // Rewrites Save1.ini with gold 500 while the question waits.
    SaveSpec changed;
    changed.gold = 500;
    dir.write("saves/Save1.ini", save_text(changed));
    {
        // The source, the read-back, then the loaded save read again for the roster, since
        // the write replaced it.
        ReadCounter counter;
        // The +1 lands on the 500 written meanwhile, giving 501.
        perform_frame_action(state, action::AnswerYes{});
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Done");
        EXPECT_EQ(counter.reads(), 3);
    }
    EXPECT_EQ(gold_of(saves / "Save1.ini"), 501);
}

}  // namespace
}  // namespace qm::test
