// The real frame while work runs on a thread of its own: frames go on, the work's progress
// stands in for the status line, and what would interfere is drawn disabled, from the one
// predicate the door asks (may_act), and takes no click until the work has ended.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <type_traits>
#include <variant>

#include "app/actions.h"
#include "app/save_lists.h"
#include "app/work.h"
#include "core/backups.h"
#include "core/paths.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

using os::FileOp;

// What a control does: records a frame action, or edits a field a job relies on; nothing
// for the plain fields and selections.
using Control = std::variant<std::monostate, FrameAction, JobField>;

struct Widget {
    const char* label;
    const char* window;
    Control control;
    bool waits;  // for running work
};

// What waits for running work: the folder, the save, the pickers, Load, the backup, the
// write mode and name, Preview and WRITE, the roster's selection. What does not: looking at
// backups, the form, the presets.
const Widget panel_controls[] = {
    {"##folder", "##top_panel", JobField::folder, true},
    {"Browse folder\u2026", "##top_panel", action::BrowseFolder{}, true},
    {"##save", "##top_panel", JobField::save_choice, true},
    {"Open other file\u2026", "##top_panel", action::OpenOtherFile{}, true},
    {"Load", "##top_panel", action::Load{}, true},
    {"Back up now", "##top_panel", action::BackUpNow{}, true},
    {"Save as NEW file (safe, recommended):", "##change_panel", JobField::write_mode, true},
    {"##new_file_choice", "##change_panel", JobField::write_mode, true},
    {"##new_file_name", "##change_panel", JobField::write_mode, true},
    {"Overwrite the source file (with backup)", "##change_panel", JobField::write_mode, true},
    {"Preview changes", "##change_panel", action::PreviewChanges{}, true},
    {"WRITE", "##change_panel", action::Write{}, true},
    {"Game folder\u2026", "##edit_panel", action::ChooseGameFolder{}, true},
    {"Manage backups\u2026", "##top_panel", action::ManageBackups{}, false},
    {"##gold", "##edit_panel", std::monostate{}, false},
    {"Less grind preset", "##edit_panel", action::LessGrindPreset{}, false},
    {"Tank preset", "##edit_panel", action::TankPreset{}, false},
    {"Clear form", "##edit_panel", action::ClearForm{}, false},
    {"Select all", "##central_panel", JobField::selection, true},
    {"Clear selection", "##central_panel", JobField::selection, true},
};
// The backup manager's, while it is open: both touch the disk.
const Widget manager_controls[] = {
    {"Restore selected", "Manage backups", action::RestoreSelected{}, true},
    {"Open folder", "Manage backups", action::OpenBackupFolder{}, true},
};
// The question's: yes waits, Cancel does not.
const Widget question_controls[] = {
    {"Continue", "Confirm", action::AnswerYes{}, true},
    {"Cancel", "Confirm", action::AnswerNo{}, false},
};

bool door_opens(const AppState& state, const Control& control) {
    return std::visit(
        [&state](const auto& chosen) {
            if constexpr (std::is_same_v<std::decay_t<decltype(chosen)>, std::monostate>) {
                return true;
            } else {
                return may_act(state, chosen);
            }
        },
        control);
}

class WorkInFrame : public SaveFolderTest {
  protected:
    std::shared_ptr<std::atomic<int>> wakes = work_on_threads(state);
    HeadlessUi ui;

    void SetUp() override { ui.frames(state, 2); }

    // Frames go on while the work runs, as mouse moves bring them in the window, until the
    // work and the work its outcome starts have ended and are shown.
    void frames_until_done() {
        while (state.work) ui.frame(state);
        ui.frames(state, 2);
    }
    bool disabled(const Widget& widget) const {
        const ProbedItem* item = ui.find(widget.label, widget.window);
        return item && item->disabled;
    }
    // Each control is drawn disabled exactly when the door would refuse what it does, and
    // that is while work runs for those that wait.
    template <std::size_t n>
    void expect_disabled(const Widget (&controls)[n], bool running) const {
        for (const Widget& widget : controls) {
            EXPECT_EQ(disabled(widget), running && widget.waits) << widget.label;
            EXPECT_EQ(disabled(widget), !door_opens(state, widget.control)) << widget.label;
        }
    }
};

TEST_F(WorkInFrame, ProgressShowsAndWhatWouldInterfereWaitsUntilTheWriteEnds) {
    expect_disabled(panel_controls, false);
    WorkGate gate(state, FileOp::copy);  // the "before-write" backup's first copy
    state.gold_input = "+1";
    state.new_file_name = "Save7.ini";
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(gate.wait_until_held());
    ui.frames(state, 3);
    ASSERT_TRUE(work_running(state));
    EXPECT_TRUE(ui.find("Backing up 1 of 2 files\u2026", "##status_panel"));
    expect_disabled(panel_controls, true);
    // The backup manager opens meanwhile and lists the backup being made, still empty: its
    // lister answers on a thread of its own.
    ui.click(state, "Manage backups\u2026", "##top_panel");
    const std::filesystem::path backup = list_backups(backups).at(0);
    EXPECT_TRUE(ui.frames_until_shown(state, path_text(backup.filename()) + "   (0 files)",
                                      "Manage backups"));
    expect_disabled(manager_controls, true);
    ui.click(state, "Open folder", "Manage backups");
    EXPECT_TRUE(opened.empty());

    ui.click(state, "Load", "##top_panel");
    ui.click(state, "Back up now", "##top_panel");
    ui.click(state, "Clear form", "##edit_panel");  // this one does not wait
    EXPECT_EQ(state.gold_input, "");
    EXPECT_FALSE(state.popup);
    EXPECT_FALSE(state.pending_confirm);
    EXPECT_TRUE(work_running(state));

    gate.open();
    frames_until_done();
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Done");
    EXPECT_EQ(gold_of(saves / "Save7.ini"), 12501);
    EXPECT_EQ(list_backups(backups).size(), 1u);  // "Back up now" made none
    EXPECT_TRUE(state.status.starts_with("Wrote Save7.ini."));
    expect_disabled(panel_controls, false);
    expect_disabled(manager_controls, false);
    // The write's end has the manager list and count the backup's files again.
    EXPECT_TRUE(ui.frames_until_shown(state, path_text(backup.filename()) + "   (2 files)",
                                      "Manage backups"));
}

// While WRITE runs with a queued item, its "remove" is drawn disabled and takes no click: the
// write has taken the item, and the row stays until the written file holds it.
TEST_F(WorkInFrame, AQueuedItemWaitsForTheWriteThatTookIt) {
    state.item_catalogue = {{"Potion", 321}};
    state.item_choice = "Potion";
    state.new_file_name = "Save7.ini";
    ui.frame(state);
    ui.click(state, "Add", "##edit_panel");
    ASSERT_EQ(state.pending_items.size(), 1u);
    WorkGate gate(state, FileOp::copy);
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(gate.wait_until_held());
    ui.frames(state, 2);
    const ProbedItem* remove = ui.find("remove", "##edit_panel");
    ASSERT_TRUE(remove);
    EXPECT_TRUE(remove->disabled);
    ui.click(state, "remove", "##edit_panel");
    EXPECT_EQ(state.pending_items.size(), 1u);

    gate.open();
    frames_until_done();
    ASSERT_TRUE(state.popup);
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_TRUE(state.pending_items.empty());
    EXPECT_EQ(state.preview_text, "Written to Save7.ini:\nAdd 1 \u00D7 Potion (id 321)");
    EXPECT_EQ(changed_values(read_bytes(saves / "Save1.ini"), read_bytes(saves / "Save7.ini")),
              (std::set<std::pair<std::string, std::string>>{{"Storage", "1"}}));
}

// The save folder's listing on its lister's thread: while another folder is listed the top
// bar says so and offers no save, and what would act on the chosen save is drawn disabled,
// from the predicate the door asks; the frames go on, and the list fills in once it comes.
TEST_F(WorkInFrame, AnotherFolderIsListedWhileTheFramesGoOn) {
    const std::filesystem::path other = dir.path() / "other";
    write_bytes(other / "Save4.ini", save_with(2));
    const Widget on_the_chosen_save[] = {
        {"##save", "##top_panel", JobField::save_choice, true},
        {"Load", "##top_panel", action::Load{}, true},
        {"Preview changes", "##change_panel", action::PreviewChanges{}, true},
        {"WRITE", "##change_panel", action::Write{}, true},
        {"##folder", "##top_panel", JobField::folder, false},
        {"Browse folder\u2026", "##top_panel", action::BrowseFolder{}, false},
        {"Back up now", "##top_panel", action::BackUpNow{}, false},
    };
    const std::string status = state.status;
    {
        ListingGate gate;
        state.folder_text = path_text(other);
        perform_frame_action(state, action::FolderEntered{});
        ASSERT_TRUE(gate.wait_until_held());
        ui.frames(state, 3);
        EXPECT_TRUE(ui.find("Listing saves\u2026", "##top_panel"));
        EXPECT_FALSE(ui.drawn("Save1.ini")) << "the previous folder's save is offered";
        expect_disabled(on_the_chosen_save, true);
        ui.click(state, "Load", "##top_panel");
        ui.click(state, "WRITE", "##change_panel");
        EXPECT_FALSE(work_running(state));
        EXPECT_EQ(state.status, status);
        EXPECT_FALSE(state.popup);
    }
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (ui.drawn("Listing saves\u2026") && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        ui.frame(state);
    }
    ASSERT_FALSE(ui.drawn("Listing saves\u2026")) << "the listing never came";
    EXPECT_EQ(state.save_files, std::vector<std::string>{"Save4.ini"});
    EXPECT_EQ(state.selected_save, "Save4.ini");
    expect_disabled(on_the_chosen_save, false);
    ui.click(state, "Load", "##top_panel");
    frames_until_done();
    EXPECT_EQ(state.status, "Loaded Save4.ini: 12500 gold, 2 characters. Nothing changed yet.");
}

TEST_F(WorkInFrame, AQuestionCannotBeAnsweredYesWhileWorkRuns) {
    state.gold_input = "+1";
    state.save_as_new = false;
    ui.click(state, "WRITE", "##change_panel");
    frames_until_done();
    ASSERT_TRUE(state.pending_confirm);
    const std::string before = read_bytes(saves / "Save1.ini");
    {
        WorkGate gate(state, FileOp::read);
        ui.click(state, "Preview changes", "##change_panel");
        ASSERT_TRUE(gate.wait_until_held());
        ui.frames(state, 2);
        expect_disabled(question_controls, true);
        ui.click(state, "Continue", "Confirm");
        ui.key(state, ImGuiKey_Enter);
        EXPECT_TRUE(state.pending_confirm);
        gate.open();
        frames_until_done();
    }
    EXPECT_EQ(state.status, "Preview: 1 change(s). Nothing written yet.");
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), before);
    expect_disabled(question_controls, false);
    ui.click(state, "Continue", "Confirm");
    frames_until_done();
    EXPECT_EQ(gold_of(saves / "Save1.ini"), 12501);
}

}  // namespace
}  // namespace qm::test
