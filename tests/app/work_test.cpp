// Long work on a thread of its own: the same outcome as doing it at once, the actions that
// would interfere wait while it runs, and closing the window lets a write end whole.
#include <gtest/gtest.h>

#include <functional>
#include <regex>
#include <string>
#include <vector>

#include "app/actions.h"
#include "app/backups.h"
#include "app/confirmations.h"
#include "app/load.h"
#include "app/preview.h"
#include "app/work.h"
#include "app/write.h"
#include "core/backups.h"
#include "core/change_set.h"
#include "core/safe_write.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using os::FileOp;

// Everything an action can leave behind in the state and on disk, as text. The temporary
// folder's path and the backups' timestamps are taken out, so runs in two folders compare.
std::string outcome(SaveFolder& f) {
    std::string text = "status: " + f.state.status + "\npreview: " + f.state.preview_text;
    if (f.state.popup) text += "\npopup: " + f.state.popup->title + " / " + f.state.popup->body;
    text += "\nloaded: " + (f.state.loaded ? path_text(f.state.loaded->source_path) : "none");
    text += "\nrows: " + std::to_string(f.state.roster_rows.size()) +
            (f.state.roster_current ? "" : " (not current)") +
            ", selected: " + std::to_string(f.state.selected_indices.size()) +
            ", gold: " + format_whole(f.state.loaded_gold) +
            "\nitems: " + std::to_string(f.state.pending_items.size()) +
            "\nquestion: " + (f.state.pending_confirm ? "yes" : "no") +
            "\nmanager open: " + (f.state.show_backups ? "yes" : "no") +
            "\ngame checks: " + std::to_string(f.game_checks) + "\nsaves:";
    for (const std::string& name : f.state.save_files) text += " " + name;
    for (const auto& [name, bytes] : SaveFolder::snapshot(f.dir.path())) {
        // Saves by a hash of their bytes: they are long.
        text += "\n" + name + ": " +
                (name.ends_with(".ini") ? std::to_string(std::hash<std::string>()(bytes)) : bytes);
    }
    text = std::regex_replace(
        text,
        std::regex(std::regex_replace(path_text(f.dir.path()), std::regex(R"([.^$|()\[\]{}*+?\\])"),
                                      R"(\$&)")),
        "<dir>");
    return std::regex_replace(text, std::regex(R"(\d{8}_\d{6})"), "<time>");
}

using Steps = std::function<void(SaveFolder&)>;

// Carries out the steps on a fresh folder, the work done at once or on a thread of its own
// (waited for after each step that starts some).
std::string run(const Steps& steps, bool threaded) {
    SaveFolder f;
    std::shared_ptr<std::atomic<int>> wakes;
    if (threaded) wakes = work_on_threads(f.state);
    steps(f);
    finish_work(f.state);
    if (threaded) {
        EXPECT_GT(*wakes, 0) << "the work never woke the window";
    }
    return outcome(f);
}

// Answers the pending question, once the work that asked it has ended.
void answer(SaveFolder& f, Answer answer) {
    finish_work(f.state);
    ASSERT_TRUE(f.state.pending_confirm);
    PendingConfirm pending = std::move(*f.state.pending_confirm);
    f.state.pending_confirm.reset();
    settle_confirmation(f.state, std::move(pending), answer);
}

TEST(WorkOnThreads, EndsExactlyAsWorkDoneAtOnce) {
    struct Case {
        const char* name;
        Steps steps;
    };
    const Case cases[] = {
        {"load another save",
         [](SaveFolder& f) {
             f.state.selected_save = "Save2.ini";
             load_selected_save(f.state);
         }},
        {"load a missing save",
         [](SaveFolder& f) {
             f.state.selected_save = "Gone.ini";
             load_selected_save(f.state);
         }},
        {"preview",
         [](SaveFolder& f) {
             f.state.gold_input = "+1";
             preview_changes(f.state);
         }},
        {"preview of a save gone from disk",
         [](SaveFolder& f) {
             f.state.gold_input = "+1";
             fs::remove(f.saves / "Save1.ini");
             preview_changes(f.state);
         }},
        {"WRITE to a new file",
         [](SaveFolder& f) {
             f.state.gold_input = "+1";
             f.state.new_file_name = "Save7.ini";
             f.state.pending_items.push_back({"Bench Item", 400, 5});
             write_action(f.state);
         }},
        {"WRITE with nothing to change",
         [](SaveFolder& f) {
             f.state.gold_input = "12500";
             write_action(f.state);
         }},
        {"WRITE over the source, Continue",
         [](SaveFolder& f) {
             f.state.gold_input = "+1";
             f.state.save_as_new = false;
             f.state.selected_indices = {0, 2};
             write_action(f.state);
             answer(f, Answer::yes);
         }},
        {"WRITE refused while the game runs",
         [](SaveFolder& f) {
             f.game_folder = f.saves;
             f.game_running = true;
             f.state.gold_input = "+1";
             write_action(f.state);
         }},
        {"Back up now", [](SaveFolder& f) { back_up_now(f.state); }},
        {"Back up now of a missing folder",
         [](SaveFolder& f) {
             f.state.folder_text = path_text(f.dir / "nowhere");
             back_up_now(f.state);
         }},
        {"restore into the loaded save's folder",
         [](SaveFolder& f) {
             const Result<fs::path> backup = create_backup(f.saves, f.backups, "manual");
             ASSERT_TRUE(backup.ok()) << backup.error();
             write_bytes(f.saves / "Save1.ini", save_with(5, 1));
             f.state.show_backups = true;
             restore_confirmed(f.state, restore_request(f.state, *backup));
         }},
        {"restore of a backup that is gone",
         [](SaveFolder& f) {
             restore_confirmed(f.state, restore_request(f.state, f.backups / "gone"));
         }},
    };
    for (const Case& c : cases) {
        const std::string at_once = run(c.steps, false);
        const std::string threaded = run(c.steps, true);
        EXPECT_EQ(threaded, at_once) << c.name;
    }
}

class WorkOnThreadsFlow : public SaveFolderTest {
  protected:
    std::shared_ptr<std::atomic<int>> wakes = work_on_threads(state);
};

TEST_F(WorkOnThreadsFlow, WhileAJobRunsTheActionsThatWouldInterfereWait) {
    WorkGate gate(state, FileOp::read);
    state.selected_save = "Save2.ini";
    load_selected_save(state);
    ASSERT_TRUE(gate.wait_until_held());
    ASSERT_TRUE(work_running(state));
    EXPECT_EQ(work_progress(state)->text, "Reading Save2.ini\u2026");
    settle_work(state);  // a frame while the job runs: nothing to put in place
    EXPECT_TRUE(work_running(state));

    const auto files = snapshot(dir.path());
    const std::string status = state.status;
    state.gold_input = "+1";
    const FrameAction waiting[] = {
        action::BrowseFolder{},     action::OpenOtherFile{},  action::Load{}, action::BackUpNow{},
        action::ChooseGameFolder{}, action::PreviewChanges{}, action::Write{}};
    for (const FrameAction& waits : waiting) {
        EXPECT_TRUE(waits_for_work(waits));
        perform_frame_action(state, waits);
    }
    open_dropped_files(state, {saves / "Save1.ini"});
    // A question answered yes stays until the work has ended.
    const fs::path source = saves / "Save1.ini";
    settle_confirmation(state, PendingWrite{{}, source, {"a line"}, "Overwrite?", true, source},
                        Answer::yes);
    EXPECT_TRUE(state.pending_confirm);
    // Editing the form and the items does not wait.
    EXPECT_FALSE(waits_for_work(action::ClearForm{}));
    perform_frame_action(state, action::ClearForm{});
    EXPECT_EQ(state.gold_input, "");

    EXPECT_FALSE(state.popup) << state.popup->title;  // no picker, no write, no preview
    EXPECT_EQ(state.status, status);
    EXPECT_EQ(path_text(state.loaded->source_path), path_text(saves / "Save1.ini"));
    gate.open();
    finish_work(state);
    EXPECT_FALSE(work_running(state));
    EXPECT_FALSE(work_progress(state));
    EXPECT_EQ(state.status, "Loaded Save2.ini: 777 gold, 3 characters. Nothing changed yet.");
    EXPECT_EQ(path_text(state.loaded->source_path), path_text(saves / "Save2.ini"));
    EXPECT_TRUE(same_files(snapshot(dir.path()), files));
    EXPECT_GE(*wakes, 2);  // the progress and the end
}

TEST_F(WorkOnThreadsFlow, ClosingLetsAWriteEndWholeAndStartsNothingNew) {
    state.gold_input = "+1";
    state.save_as_new = false;
    {
        // WRITE's reading runs; the window closes before the question.
        WorkGate gate(state, FileOp::read);
        write_action(state);
        ASSERT_TRUE(gate.wait_until_held());
        gate.open();
        end_work(state);
        EXPECT_FALSE(work_running(state));
        EXPECT_FALSE(state.pending_confirm);
        EXPECT_EQ(state.preview_text, "");
        EXPECT_FALSE(fs::exists(backups));
    }
    write_action(state);
    finish_work(state);
    ASSERT_TRUE(state.pending_confirm);
    PendingConfirm pending = std::move(*state.pending_confirm);
    state.pending_confirm.reset();
    Result<SaveDocument> expected = load_save_document(saves / "Save1.ini");
    ASSERT_TRUE(expected.ok());
    ChangeSet gold;
    gold.gold = AmountEdit{AmountEdit::Mode::add, 1};
    ASSERT_TRUE(apply_change_set(gold, *expected));
    const std::string status = state.status;

    // "Continue": the window closes while the write reads its source.
    WorkGate gate(state, FileOp::read);
    settle_confirmation(state, std::move(pending), Answer::yes);
    ASSERT_TRUE(gate.wait_until_held());
    gate.open();
    end_work(state);
    // Written whole, nothing left beside it, and its outcome not shown.
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), render(*expected)));
    EXPECT_FALSE(fs::exists(temp_path_for(saves / "Save1.ini")));
    EXPECT_EQ(list_backups(backups).size(), 1u);
    EXPECT_EQ(state.status, status);
    EXPECT_FALSE(state.popup);
    EXPECT_FALSE(work_running(state));
}

}  // namespace
}  // namespace qm::test
