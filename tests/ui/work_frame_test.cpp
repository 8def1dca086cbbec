// The real frame while work runs on a thread of its own: frames go on, the work's progress
// stands in for the status line, and what would interfere is drawn disabled and takes no
// click until the work has ended.
#include <gtest/gtest.h>

#include <string>

#include "app/work.h"
#include "core/backups.h"
#include "core/paths.h"
#include "headless_ui.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

using os::FileOp;

struct Widget {
    const char* label;
    const char* window;
};

// What waits for running work: the folder, the save, the pickers, Load, the backup, the
// write mode and name, Preview and WRITE.
const Widget waiting[] = {
    {"##folder", "##top_panel"},
    {"Browse folder\u2026", "##top_panel"},
    {"##save", "##top_panel"},
    {"Open other file\u2026", "##top_panel"},
    {"Load", "##top_panel"},
    {"Back up now", "##top_panel"},
    {"Save as NEW file (safe, recommended):", "##change_panel"},
    {"##new_file_choice", "##change_panel"},
    {"##new_file_name", "##change_panel"},
    {"Overwrite the source file (with backup)", "##change_panel"},
    {"Preview changes", "##change_panel"},
    {"WRITE", "##change_panel"},
};
// What does not: looking at backups, the form, the roster.
const Widget free[] = {
    {"Manage backups\u2026", "##top_panel"},
    {"##gold", "##edit_panel"},
    {"Clear form", "##edit_panel"},
    {"Select all", "##central_panel"},
};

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
    void expect_disabled(bool expected) const {
        for (const Widget& widget : waiting) EXPECT_EQ(disabled(widget), expected) << widget.label;
        for (const Widget& widget : free) EXPECT_FALSE(disabled(widget)) << widget.label;
    }
};

TEST_F(WorkInFrame, ProgressShowsAndWhatWouldInterfereWaitsUntilTheWriteEnds) {
    expect_disabled(false);
    WorkGate gate(state, FileOp::copy);  // the "before-write" backup's first copy
    state.gold_input = "+1";
    state.new_file_name = "Save7.ini";
    ui.click(state, "WRITE", "##change_panel");
    ASSERT_TRUE(gate.wait_until_held());
    ui.frames(state, 3);
    ASSERT_TRUE(work_running(state));
    EXPECT_TRUE(ui.find("Backing up 1 of 2 files\u2026", "##status_panel"));
    expect_disabled(true);
    // The backup manager opens meanwhile and lists the backup being made, still empty.
    ui.click(state, "Manage backups\u2026", "##top_panel");
    ui.frames(state, 2);
    const std::filesystem::path backup = list_backups(backups).at(0);
    EXPECT_TRUE(ui.find(path_text(backup.filename()) + "   (0 files)", "Manage backups"));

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
    expect_disabled(false);
    // The write's end has the manager count the backup's files again at once.
    EXPECT_TRUE(ui.find(path_text(backup.filename()) + "   (2 files)", "Manage backups"));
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
        EXPECT_TRUE(disabled({"Continue", "Confirm"}));
        EXPECT_FALSE(disabled({"Cancel", "Confirm"}));
        ui.click(state, "Continue", "Confirm");
        ui.key(state, ImGuiKey_Enter);
        EXPECT_TRUE(state.pending_confirm);
        gate.open();
        frames_until_done();
    }
    EXPECT_EQ(state.status, "Preview: 1 change(s). Nothing written yet.");
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), before);
    EXPECT_FALSE(disabled({"Continue", "Confirm"}));
    ui.click(state, "Continue", "Confirm");
    frames_until_done();
    EXPECT_EQ(gold_of(saves / "Save1.ini"), 12501);
}

}  // namespace
}  // namespace qm::test
