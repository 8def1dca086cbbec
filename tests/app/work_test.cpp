// Long work on a thread of its own: the same outcome as doing it at once, the actions that
// would interfere wait while it runs, and closing the window lets a write end whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/actions.h"
#include "app/backup_summary.h"
#include "app/backups.h"
#include "app/load.h"
#include "app/preview.h"
#include "app/work.h"
#include "app/write.h"
#include "core/backups.h"
#include "core/change_set.h"
#include "core/safe_write.h"
#include "os/files.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using os::FileOp;

// The text with the temporary folder's path and the backups' timestamps taken out, so runs
// in two folders, seconds apart, compare.
std::string without_folder_and_times(const SaveFolder& f, const std::string& text) {
    const std::string folder =
        std::regex_replace(path_text(f.dir.path()), std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
    return std::regex_replace(std::regex_replace(text, std::regex(folder), "<dir>"),
                              std::regex(R"(\d{8}_\d{6})"), "<time>");
}

// The lines of a pending restore question, or "none".
std::string restore_lines_of(const AppState& state) {
    const auto* restore =
        state.pending_confirm ? std::get_if<PendingRestore>(&*state.pending_confirm) : nullptr;
    if (!restore) return "none";
    std::string lines = restore->comparison_failure;
    for (const std::string& line : restore->change_lines) lines += "\n  " + line;
    return lines;
}

// A manual backup of the folder, selected in the open manager, and the first save changed
// since.
void select_changed_backup(SaveFolder& f) {
    const Result<fs::path> backup = create_backup(f.saves, f.backups, "manual");
    ASSERT_TRUE(backup.ok()) << backup.error();
    write_bytes(f.saves / "Save1.ini", save_with(5, 1));
    f.state.show_backups = true;
    f.state.backup_rows.backups = list_backups(f.backups);
    f.state.selected_backup = backup->filename();
}

// Everything an action can leave behind in the state and on disk, as text that runs in two
// folders share.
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
            "\nrestore lines: " + restore_lines_of(f.state) +
            "\nmanager open: " + (f.state.show_backups ? "yes" : "no") +
            "\ngame checks: " + std::to_string(f.game_checks) + "\nsaves:";
    for (const std::string& name : f.state.save_files) text += " " + name;
    // The files are ordered once their timestamps are out: by their real names, two backups
    // made in one second in one run and a second apart in the other would swap places.
    std::vector<std::string> files;
    for (const auto& [name, bytes] : SaveFolder::snapshot(f.dir.path())) {
        // Saves by a hash of their bytes: they are long.
        files.push_back(without_folder_and_times(
            f, name + ": " +
                   (name.ends_with(".ini") ? std::to_string(std::hash<std::string>()(bytes))
                                           : bytes)));
    }
    std::sort(files.begin(), files.end());
    text = without_folder_and_times(f, text);
    for (const std::string& file : files) text += "\n" + file;
    return text;
}

using Steps = std::function<void(SaveFolder&)>;

// Carries out the steps on a fresh folder, the work done at once or on a thread of its own
// (waited for after each step that starts some, and the save lists' listing after it).
std::string run(const Steps& steps, bool threaded) {
    SaveFolder f;
    std::shared_ptr<std::atomic<int>> wakes;
    if (threaded) wakes = work_on_threads(f.state);
    steps(f);
    finish_work(f.state);
    if (threaded) {
        EXPECT_GT(*wakes, 0) << "the work never woke the window";
        // The save lists a result asked for come on the lister's thread.
        EXPECT_TRUE(save_lists_settled(f.state)) << "the save folder's listing never came";
    }
    return outcome(f);
}

// Answers the pending question yes, once the work that asked it has ended.
void answer_yes(SaveFolder& f) {
    finish_work(f.state);
    ASSERT_TRUE(f.state.pending_confirm);
    perform_frame_action(f.state, action::AnswerYes{});
}

// Small steps of one text may wait for the next wake-up, but the view always holds the
// latest, and a new text wakes the window at once.
TEST(WorkProgressView, HoldsTheLatestStepAndWakesForEachNewText) {
    int woken = 0;
    WorkProgress progress([&woken] { ++woken; }, "Reading Save1.ini\u2026");
    progress.report("Reading Save1.ini\u2026", 0.25f);
    progress.report("Reading Save1.ini\u2026", 0.5f);
    EXPECT_EQ(progress.view().fraction, 0.5f);
    EXPECT_GE(woken, 1);
    for (const char* step : {"Backing up\u2026", "Writing Save3.ini\u2026"}) {
        const int before = woken;
        progress.report(step, 0.75f);
        EXPECT_EQ(woken, before + 1) << step;
        EXPECT_EQ(progress.view().text, step);
    }
}

// A fraction that wakes nothing is not lost: it is due to be drawn one interval after the
// window was last given a change, and a frame that takes it has seen it. However slow the
// machine, every change either wakes the window or is due.
TEST(WorkProgressView, AChangeThatWokeNothingIsDueForTheNextFrame) {
    using Clock = std::chrono::steady_clock;
    int woken = 0;
    WorkProgress progress([&woken] { ++woken; }, "Writing Save1.ini\u2026");
    EXPECT_FALSE(progress.unseen_due());
    auto given_from = Clock::now();
    progress.report("Writing Save1.ini\u2026", 0.25f);
    auto given_until = Clock::now();
    EXPECT_EQ(woken, 1) << "the first change waited";
    for (float fraction : {0.5f, 0.75f}) {
        const int before = woken;
        const auto from = Clock::now();
        progress.report("Writing Save1.ini\u2026", fraction);
        const auto until = Clock::now();
        if (woken == before) {
            const auto due = progress.unseen_due();
            ASSERT_TRUE(due) << "a change that woke nothing is never drawn";
            EXPECT_GE(*due, given_from + progress_wake_interval);
            EXPECT_LE(*due, given_until + progress_wake_interval);
        } else {
            EXPECT_FALSE(progress.unseen_due());
            given_from = from;
            given_until = until;
        }
    }
    EXPECT_EQ(progress.show().fraction, 0.75f);
    EXPECT_FALSE(progress.unseen_due());

    // A frame that finds nothing new (the pointer moved) holds back no later change.
    std::this_thread::sleep_for(progress_wake_interval);
    (void)progress.show();
    const int before = woken;
    progress.report("Writing Save1.ini\u2026", 0.9f);
    EXPECT_EQ(woken, before + 1);
}

// A frame built for something else between two given changes (the pointer, or the one more
// frame after a change) shows the same bar: a small step it took would make every frame differ
// from the last, and frames would follow each other as fast as they are drawn. The step shows
// once it is due.
TEST(WorkProgressView, AFrameBetweenChangesShowsTheSameBarUntilTheNextIsDue) {
    using Clock = std::chrono::steady_clock;
    WorkProgress progress([] {}, "Writing Save1.ini\u2026");
    progress.report("Writing Save1.ini\u2026", 0.25f);
    const auto taken = Clock::now();
    EXPECT_EQ(progress.show().fraction, 0.25f);
    progress.report("Writing Save1.ini\u2026", 0.5f);
    const ProgressView between = progress.show();
    if (Clock::now() - taken < progress_wake_interval) {
        EXPECT_EQ(between.fraction, 0.25f);
        ASSERT_TRUE(progress.unseen_due());
    }
    std::this_thread::sleep_for(progress_wake_interval);
    EXPECT_EQ(progress.show().fraction, 0.5f);
    EXPECT_FALSE(progress.unseen_due());

    // A new step is shown by the next frame whatever the time.
    progress.report("Reading Save1.ini\u2026", 0.1f);
    progress.report("Reading Save1.ini\u2026", 0.2f);
    const ProgressView step = progress.show();
    EXPECT_EQ(step.text, "Reading Save1.ini\u2026");
    EXPECT_EQ(step.fraction, 0.2f);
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
             answer_yes(f);
         }},
        {"WRITE refused while the game runs",
         [](SaveFolder& f) {
             f.game_folder = f.saves;
             f.game_running = true;
             f.state.gold_input = "+1";
             write_action(f.state);
         }},
        {"Back up now", [](SaveFolder& f) { back_up_now(f.state); }},
        {"Back up now with a save of megabytes",
         [](SaveFolder& f) {
             write_bytes(f.saves / "Save3.ini", std::string(3 * os::copy_step, 'b'));
             back_up_now(f.state);
         }},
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
             restore_confirmed(f.state, *restore_request(f.state, *backup));
         }},
        {"Restore selected: the question with what the restore would change",
         [](SaveFolder& f) {
             select_changed_backup(f);
             perform_frame_action(f.state, action::RestoreSelected{});
         }},
        {"Restore selected, then Restore: a save changed after the question",
         [](SaveFolder& f) {
             select_changed_backup(f);
             perform_frame_action(f.state, action::RestoreSelected{});
             finish_work(f.state);
             write_bytes(f.saves / "Save2.ini", save_with(2, 5));
             answer_yes(f);
         }},
        {"restore of a backup that is gone",
         [](SaveFolder& f) {
             restore_confirmed(f.state, *restore_request(f.state, f.backups / "gone"));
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

// While "Back up now" copies a save of megabytes, the bar the window draws has moved with its
// bytes, yet stops short of the end until the copy is on disk.
TEST_F(WorkOnThreadsFlow, TheBarMovesWhileALargeSaveIsCopied) {
    const fs::path large = dir / "large";
    write_bytes(large / "Save1.ini", std::string(3 * os::copy_step, 'b'));
    state.folder_text = path_text(large);
    WorkGate gate(state, FileOp::flush);
    back_up_now(state);
    ASSERT_TRUE(gate.wait_until_held());
    const std::optional<ProgressView> shown = work_progress(state);
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text, "Backing up 1 of 1 files\u2026");
    EXPECT_GE(shown->fraction, 0.6f) << "2 of its 3 MB were copied";
    EXPECT_LT(shown->fraction, 1.0f);
    // The event loop has a time to look at the progress again while the job runs, and none
    // once it has ended.
    EXPECT_TRUE(seconds_to_progress_check(state));
    gate.open();
    finish_work(state);
    EXPECT_FALSE(seconds_to_progress_check(state));
    EXPECT_TRUE(state.status.starts_with("Backed up to ")) << state.status;
}

// The bar follows the bytes where a step counts them, else the files begun, and never runs
// past its end when a file grew while it was copied.
TEST(WorkProgressView, FileStepsMoveTheBarByBytesOrFiles) {
    struct Case {
        FileStep step;
        const char* text;
        float fraction;
    };
    const Case cases[] = {
        {{1, 2, 0, 4 << 20}, "Copying 1 of 2 files\u2026", 0.2f},
        {{2, 2, 3 << 20, 4 << 20}, "Copying 2 of 2 files\u2026", 0.2f + 0.6f * 0.75f},
        {{2, 2, 5 << 20, 4 << 20}, "Copying 2 of 2 files\u2026", 0.8f},
        {{3, 4, 0, 0}, "Copying 3 of 4 files\u2026", 0.2f + 0.6f * 0.5f},
    };
    WorkProgress progress([] {}, "Copying\u2026");
    const FileProgress shown = file_steps(progress, "Copying", 0.2f, 0.8f);
    for (const Case& c : cases) {
        shown(c.step);
        EXPECT_EQ(progress.view().text, c.text);
        EXPECT_FLOAT_EQ(progress.view().fraction, c.fraction) << c.text;
    }
}

TEST_F(WorkOnThreadsFlow, WhileAJobRunsTheActionsThatWouldInterfereWait) {
    WorkGate gate(state, FileOp::read);
    state.selected_save = "Save2.ini";
    load_selected_save(state);
    ASSERT_TRUE(gate.wait_until_held());
    ASSERT_TRUE(work_running(state));
    EXPECT_EQ(work_progress(state)->text, "Reading Save2.ini\u2026");
    settle_work(state);  // a frame while the job runs: nothing to put in place
    EXPECT_TRUE(work_running(state));

    // Each of these would change something below if it were carried out now: a save to list,
    // a question to answer yes or to replace by a restore's, a backup to restore.
    write_bytes(saves / "Save3.ini", save_with(2));
    const auto files = snapshot(dir.path());
    const std::string status = state.status;
    state.gold_input = "+1";
    const fs::path source = saves / "Save1.ini";
    state.pending_confirm = PendingWrite{{}, source, {"a line"}, "Overwrite?", true, source};
    state.backup_rows.backups = {backups / "20240101_000000_manual"};
    state.selected_backup = fs::path("20240101_000000_manual");
    const FrameAction waiting[] = {action::BrowseFolder{},
                                   action::OpenOtherFile{},
                                   action::Load{},
                                   action::BackUpNow{},
                                   action::ChooseGameFolder{},
                                   action::PreviewChanges{},
                                   action::Write{},
                                   action::FolderEntered{},
                                   action::AnswerYes{},
                                   action::RestoreSelected{},
                                   action::OpenBackupFolder{},
                                   action::OpenDroppedFiles{{saves / "Save3.ini"}},
                                   action::LoadAgain{},
                                   action::RemoveItem{0}};
    for (const FrameAction& waits : waiting) {
        EXPECT_FALSE(may_act(state, waits)) << waits.index();
        perform_frame_action(state, waits);
    }
    // The window loop's way in: the drop is refused with a word, not ignored.
    open_dropped_files(state, {saves / "Save3.ini"});
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Not opened");
    EXPECT_EQ(state.popup->body, "Wait until Load has finished, then drop the file again.");
    state.popup.reset();
    for (const JobField field :
         {JobField::folder, JobField::save_choice, JobField::write_mode, JobField::selection}) {
        EXPECT_FALSE(may_act(state, field));
    }
    // The question stays, unanswered and not replaced.
    ASSERT_TRUE(state.pending_confirm);
    EXPECT_TRUE(std::holds_alternative<PendingWrite>(*state.pending_confirm));
    EXPECT_EQ(state.save_files, (std::vector<std::string>{"Save1.ini", "Save2.ini"}));
    EXPECT_TRUE(opened.empty());
    // Editing the form, adding items and declining the question do not wait.
    const FrameAction beside[] = {
        std::monostate{},  action::ManageBackups{}, action::LessGrindPreset{}, action::TankPreset{},
        action::AddItem{}, action::ClearForm{},     action::AnswerNo{}};
    for (const FrameAction& free : beside) EXPECT_TRUE(may_act(state, free)) << free.index();
    perform_frame_action(state, action::ClearForm{});
    EXPECT_EQ(state.gold_input, "");
    perform_frame_action(state, action::AnswerNo{});
    EXPECT_FALSE(state.pending_confirm);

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
    for (const FrameAction& waits : waiting) EXPECT_TRUE(may_act(state, waits)) << waits.index();
    EXPECT_TRUE(may_act(state, JobField::folder));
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
        // It only reads: left behind, and waited for here before the gate it passes goes.
        const std::optional<JobEnded> left = end_work(state);
        ASSERT_TRUE(left);
        ASSERT_EQ(left->wait_for(std::chrono::minutes(1)), std::future_status::ready);
        EXPECT_FALSE(work_running(state));
        EXPECT_FALSE(state.pending_confirm);
        EXPECT_EQ(state.preview_text, "");
        EXPECT_FALSE(fs::exists(backups));
    }
    write_action(state);
    finish_work(state);
    ASSERT_TRUE(state.pending_confirm);
    Result<SaveDocument> expected = load_save_document(saves / "Save1.ini");
    ASSERT_TRUE(expected.ok());
    ChangeSet gold;
    gold.gold = AmountEdit{AmountEdit::Mode::add, 1};
    ASSERT_TRUE(apply_change_set(gold, *expected));
    const std::string status = state.status;

    // "Continue": the window closes while the write reads its source.
    WorkGate gate(state, FileOp::read);
    perform_frame_action(state, action::AnswerYes{});
    ASSERT_TRUE(gate.wait_until_held());
    gate.open();
    EXPECT_FALSE(end_work(state));  // a write is never left behind
    // Written whole, nothing left beside it, and its outcome not shown.
    EXPECT_TRUE(same_bytes(read_bytes(saves / "Save1.ini"), render(*expected)));
    EXPECT_FALSE(fs::exists(temp_path_for(saves / "Save1.ini")));
    EXPECT_EQ(list_backups(backups).size(), 1u);
    EXPECT_EQ(state.status, status);
    EXPECT_FALSE(state.popup);
    EXPECT_FALSE(work_running(state));
}

// The manager's summary of the selected backup: compared on the comparer's thread while the
// window draws on and every action stays free, shown once it has come. A player stepping on
// through the list sees the answer for the backup now selected, never one still on its way
// for the backup before.
TEST_F(WorkOnThreadsFlow, TheSelectedBackupIsComparedBesideTheWork) {
    const Result<fs::path> older = create_backup(saves, backups, "manual");
    ASSERT_TRUE(older.ok()) << older.error();
    write_bytes(saves / "Save2.ini", save_with(3, 1));
    const Result<fs::path> newer = create_backup(saves, backups, "before-write");
    ASSERT_TRUE(newer.ok()) << newer.error();
    open_backup_manager(state);
    ASSERT_TRUE(state.backup_summary.comparer);
    state.selected_backup = older->filename();
    const std::string comparing = "Comparing with the current files\u2026";
    const auto answered = [&] {
        std::string summary = comparing;
        for (int i = 0; i < 6000 && summary == comparing; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            summary = selected_backup_summary(state);
        }
        return summary;
    };
    {
        WorkGate gate(state, FileOp::read);
        EXPECT_EQ(selected_backup_summary(state), comparing);
        ASSERT_TRUE(gate.wait_until_held());
        EXPECT_FALSE(work_running(state));  // no job: nothing waits for the comparison
        EXPECT_TRUE(may_act(state, action::RestoreSelected{}));
        EXPECT_EQ(selected_backup_summary(state), comparing);  // asked once, not again
        state.selected_backup = newer->filename();  // while the older is still being compared
        EXPECT_EQ(selected_backup_summary(state), comparing);
        gate.open();
        // Its answer comes, and the comparer has done with files before the gate goes.
        EXPECT_EQ(answered(), "Compared with the current files: nothing differs");
        state.selected_backup = older->filename();
        EXPECT_EQ(answered(), "Compared with the current files: gold differs");
    }
    EXPECT_GT(*wakes, 0);
    EXPECT_FALSE(end_work(state));
    EXPECT_FALSE(state.backup_summary.comparer);  // the window is going: it goes too
}

TEST_F(WorkOnThreadsFlow, ReadsMayBeLeftBehindWritesMayNot) {
    // Where each job is held: its first reading, or a backup's first copy.
    struct Case {
        const char* name;
        FileOp held_at;
        std::function<void()> start;
        JobKind kind;
    };
    const Result<fs::path> backup = create_backup(saves, backups, "manual");
    ASSERT_TRUE(backup.ok()) << backup.error();
    state.gold_input = "+1";
    const Case cases[] = {
        {"Load", FileOp::read, [this] { perform_frame_action(state, action::Load{}); },
         JobKind::read},
        {"Preview", FileOp::read, [this] { perform_frame_action(state, action::PreviewChanges{}); },
         JobKind::read},
        {"WRITE's reading", FileOp::read,
         [this] {
             state.save_as_new = false;
             perform_frame_action(state, action::Write{});
         },
         JobKind::read},
        {"Continue", FileOp::read, [this] { perform_frame_action(state, action::AnswerYes{}); },
         JobKind::write},
        {"WRITE to a new file", FileOp::copy,
         [this] {
             state.save_as_new = true;
             state.new_file_name = "Save7.ini";
             perform_frame_action(state, action::Write{});
         },
         JobKind::write},
        {"Back up now", FileOp::copy, [this] { perform_frame_action(state, action::BackUpNow{}); },
         JobKind::write},
        {"Restore selected: the comparison", FileOp::read,
         [this, &backup] {
             state.show_backups = true;
             state.backup_rows.backups = list_backups(backups);
             state.selected_backup = backup->filename();
             perform_frame_action(state, action::RestoreSelected{});
         },
         JobKind::read},
        {"Restore", FileOp::copy,
         [this, &backup] {
             state.pending_confirm = *restore_request(state, *backup);
             perform_frame_action(state, action::AnswerYes{});
         },
         JobKind::write},
    };
    for (const Case& c : cases) {
        WorkGate gate(state, c.held_at);
        c.start();
        ASSERT_TRUE(gate.wait_until_held()) << c.name;
        ASSERT_TRUE(state.work) << c.name;
        EXPECT_EQ(state.work->kind, c.kind) << c.name;
    }
}

#ifndef _WIN32
// A FIFO nobody writes to yet: a job that opens it for reading blocks in open(), as a read of
// a hung network share does, until feed() opens it for writing.
class StalledFifo {
  public:
    explicit StalledFifo(fs::path path) : path_(std::move(path)) {
        EXPECT_EQ(::mkfifo(path_.c_str(), 0600), 0) << path_;
    }
    const fs::path& path() const { return path_; }
    // Writes a line and closes: the reader gets the line, then the end of the file.
    void feed() const { std::ofstream(path_) << "a line\n"; }

  private:
    fs::path path_;
};

// A job that reads the FIFO's line, reports it and notes that it has read it; its result
// would change the status.
Job fifo_reading_job(const fs::path& fifo, std::shared_ptr<std::atomic<bool>> done) {
    return [fifo, done](WorkProgress& progress) -> WorkResult {
        std::ifstream in(fifo);
        std::string line;
        std::getline(in, line);
        progress.report("Read " + line, 1.0f);
        *done = true;
        return [](AppState& state) { state.status = "read the FIFO"; };
    };
}

TEST(ClosingTheWindow, LeavesAReadBlockedOnAFifoBehind) {
    const TempDir dir;
    const StalledFifo fifo(dir / "share");
    auto window = std::make_unique<AppState>();
    const std::shared_ptr<std::atomic<int>> wakes = work_on_threads(*window);
    auto done = std::make_shared<std::atomic<bool>>(false);
    start_work(*window, "Load", "Reading the share\u2026", JobKind::read,
               fifo_reading_job(fifo.path(), done));
    ASSERT_TRUE(work_running(*window));

    // Were the read waited for, closing would hang until the FIFO is fed: caught here.
    auto closing = std::async(std::launch::async, [&window] { return end_work(*window); });
    const bool closed = closing.wait_for(std::chrono::minutes(1)) == std::future_status::ready;
    if (!closed) fifo.feed();
    ASSERT_TRUE(closed) << "closing waited for a read";
    const std::optional<JobEnded> left = closing.get();
    ASSERT_TRUE(left);
    EXPECT_FALSE(*done);  // still blocked: nobody has written
    EXPECT_FALSE(work_running(*window));
    const int wakes_at_close = *wakes;
    window.reset();  // the window and its state are gone; the job has its own copies

    fifo.feed();
    ASSERT_EQ(left->wait_for(std::chrono::minutes(1)), std::future_status::ready);
    EXPECT_TRUE(*done);                 // it went on alone to its end
    EXPECT_EQ(*wakes, wakes_at_close);  // and its progress and end woke no window
}

TEST(ClosingTheWindow, WaitsForAWriteBlockedOnAFifo) {
    const TempDir dir;
    const StalledFifo fifo(dir / "share");
    AppState window;
    (void)work_on_threads(window);
    auto done = std::make_shared<std::atomic<bool>>(false);
    start_work(window, "WRITE", "Writing\u2026", JobKind::write,
               fifo_reading_job(fifo.path(), done));
    ASSERT_TRUE(work_running(window));

    // The FIFO is fed only once closing has begun: closing must wait for the job until then.
    std::promise<void> closing;
    std::jthread feeder([&fifo, begun = closing.get_future()] {
        begun.wait();
        fifo.feed();
    });
    closing.set_value();
    EXPECT_FALSE(end_work(window));
    EXPECT_TRUE(*done);
    EXPECT_FALSE(work_running(window));
    EXPECT_EQ(window.status, AppState{}.status);  // its result is not put in place
}
#endif

}  // namespace
}  // namespace qm::test
