// Messages that say what to do: one line of advice after the message where the cause is
// common, and a message where "Open folder" used to fail silently.
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "app/advice.h"
#include "app/backups.h"
#include "app/load.h"
#include "app/write.h"
#include "core/backups.h"
#include "os/fault_hook.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

// System error codes as the fault hook answers them on this side.
#ifdef _WIN32
constexpr int access_denied = 5;       // ERROR_ACCESS_DENIED
constexpr int sharing_violation = 32;  // ERROR_SHARING_VIOLATION
constexpr int disk_full = 112;         // ERROR_DISK_FULL
#else
constexpr int access_denied = EACCES;
constexpr int sharing_violation = EBUSY;
constexpr int disk_full = ENOSPC;
#endif

const std::string held =
    "\nClose the game, cloud sync or antivirus that may hold the file, then try again.";
const std::string missing = "\nUse Browse folder\u2026 to find your saves.";

// Every file operation `op` fails with `code` while it lives.
class Failing {
  public:
    Failing(os::FileOp op, int code) {
        os::set_fault_hook([op, code](os::FileOp asked) { return asked == op ? code : 0; });
    }
    Failing(const Failing&) = delete;
    Failing& operator=(const Failing&) = delete;
    ~Failing() { os::set_fault_hook({}); }
};

bool ends_with(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

TEST(Advice, TheCodeIsReadFromTheLastOsErrorOfTheMessage) {
    EXPECT_EQ(os_error_code("Cannot read a: Denied (os error 13)"), 13);
    EXPECT_EQ(os_error_code("x (os error 2) then y (os error 32)"), 32);
    EXPECT_EQ(os_error_code("Storage is full, not enough empty slots"), std::nullopt);
    EXPECT_EQ(os_error_code("(os error 13"), std::nullopt);
    EXPECT_EQ(os_error_code("(os error )"), std::nullopt);
}

using AdviceAfterMessages = SaveFolderTest;

// Access denied or a file held by another program: the write's or restore's own message,
// then the advice; any other failure keeps the message alone.
TEST_F(AdviceAfterMessages, HeldFilesOnWriteAndRestore) {
    back_up_now(state);
    const fs::path backup = list_backups(backups).at(0);
    struct Case {
        int code;
        bool advised;
    };
    for (const Case c :
         {Case{access_denied, true}, Case{sharing_violation, true}, Case{disk_full, false}}) {
        SCOPED_TRACE(c.code);
        {
            Failing rename(os::FileOp::rename, c.code);
            state.popup.reset();
            state.gold_input = "+1";
            state.save_as_new = false;
            write_changes(state, ChangeSet{AmountEdit{AmountEdit::Mode::add, 1}, {}, {}},
                          saves / "Save1.ini", true);
            ASSERT_TRUE(state.popup);
            EXPECT_EQ(state.popup->title, "Write failed (source file unchanged)");
            EXPECT_EQ(ends_with(state.popup->body, held), c.advised) << state.popup->body;
            // The step's own message comes first, whole.
            EXPECT_EQ(os_error_code(state.popup->body), c.code) << state.popup->body;

            state.popup.reset();
            restore_confirmed(state, *restore_request(state, backup));
            ASSERT_TRUE(state.popup);
            EXPECT_EQ(state.popup->title, "Restore failed");
            EXPECT_EQ(ends_with(state.popup->body, held), c.advised) << state.popup->body;
        }
    }
}

TEST_F(AdviceAfterMessages, ASaveFolderThatDoesNotExist) {
    state.folder_text = path_text(dir.path() / "Dark_Deity");
    load_selected_save(state);
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Could not read save");
    EXPECT_TRUE(state.popup->body.starts_with("Cannot read ")) << state.popup->body;
    EXPECT_TRUE(ends_with(state.popup->body, missing)) << state.popup->body;

    back_up_now(state);
    EXPECT_EQ(state.popup->title, "Backup failed");
    EXPECT_TRUE(ends_with(state.popup->body, missing)) << state.popup->body;

    // The folder is there, the save is not: the message alone.
    state.folder_text = path_text(saves);
    state.selected_save = "Save9.ini";
    load_selected_save(state);
    EXPECT_EQ(state.popup->title, "Could not read save");
    EXPECT_FALSE(ends_with(state.popup->body, missing)) << state.popup->body;
    EXPECT_EQ(state.popup->body.find('\n'), std::string::npos);
}

TEST_F(AdviceAfterMessages, OpenFolderSaysSoWhenNoFileManagerStarts) {
    file_manager_starts = false;
    open_backup_folder(state);
    EXPECT_EQ(opened, std::vector<fs::path>{backups});
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Open folder");
    EXPECT_EQ(state.popup->body, "No file manager could be started to show " + path_text(backups) +
                                     ".\nOpen that folder yourself in a file manager.");
}

}  // namespace
}  // namespace qm::test
