// Messages that say what to do: one line of advice after the message where the cause is
// common, and a message where "Open folder" used to fail silently.
#include <gtest/gtest.h>

#include <cerrno>
#ifndef _WIN32
#include <unistd.h>
#endif
#include <string>

#include "app/advice.h"
#include "app/backups.h"
#include "app/load.h"
#include "app/write.h"
#include "core/backups.h"
#include "os/errors.h"
#include "os/fault_hook.h"
#include "support/child_process.h"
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

// Each kind of system error gets its own advice, naming the folder the failing step wrote
// into; errors without a simple remedy keep the message alone.
TEST(Advice, FitsTheKindOfTheError) {
    const fs::path folder = "/games/saves";
    const std::string message = "Writing temp file failed: ";
    struct Case {
        int code;
        std::string write_line;  // empty: no advice
        std::string read_line;
    };
    const std::string permission =
        "You may not write in /games/saves. Choose a folder you own, or fix its permissions.";
    const std::string read_permission =
        "You may not read /games/saves. Fix its permissions, then try again.";
    const std::string full =
        "The disk that holds /games/saves is full. Free some space on it, then try again.";
    const std::string read_only =
        "/games/saves is on a read-only drive. Choose a folder on another drive, then try again.";
    const std::string held_line(held_file_advice);
#ifdef _WIN32
    // Access denied on Windows is most often a file another program holds.
    const Case cases[] = {{access_denied, held_line, held_line},
                          {sharing_violation, held_line, held_line},
                          {33, held_line, held_line},  // ERROR_LOCK_VIOLATION
                          {disk_full, full, ""},
                          {39, full, ""},       // ERROR_HANDLE_DISK_FULL
                          {19, read_only, ""},  // ERROR_WRITE_PROTECT
                          {2, "", ""}};
#else
    const Case cases[] = {{EACCES, permission, read_permission},
                          {EPERM, permission, read_permission},
                          {EBUSY, held_line, held_line},
                          {ETXTBSY, held_line, held_line},
                          {ENOSPC, full, ""},
                          {EDQUOT, full, ""},
                          {EROFS, read_only, ""},
                          {EIO, "", ""},
                          {ENOENT, "", ""}};
#endif
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::string failed = message + os::error_reason(c.code);
        EXPECT_EQ(with_write_advice(failed, folder),
                  c.write_line.empty() ? failed : failed + "\n" + c.write_line);
        EXPECT_EQ(with_read_advice(failed, folder),
                  c.read_line.empty() ? failed : failed + "\n" + c.read_line);
    }
    EXPECT_EQ(with_write_advice("Storage is full, not enough empty slots", folder),
              "Storage is full, not enough empty slots");
}

using AdviceAfterMessages = SaveFolderTest;

// A write or restore whose backup's own folder cannot be made is advised about the backup
// folder, by the kind of its error; a restore's copy about the save folder.
TEST_F(AdviceAfterMessages, BackupFolderOnWriteAndRestore) {
    back_up_now(state);
    const fs::path backup = list_backups(backups).at(0);
    struct Case {
        os::FileOp op;
        int code;
        std::string advice;  // the last line of the write's message; empty: none
        std::string restore_advice;
    };
    const Case cases[] = {
        {os::FileOp::create_directory, disk_full, disk_full_advice(backups),
         disk_full_advice(backups)},
        {os::FileOp::create_directory, sharing_violation, std::string(held_file_advice),
         std::string(held_file_advice)},
#ifndef _WIN32
        {os::FileOp::create_directory, EACCES, write_permission_advice(backups),
         write_permission_advice(backups)},
        {os::FileOp::create_directory, EROFS, read_only_advice(backups), read_only_advice(backups)},
        {os::FileOp::create_directory, EIO, "", ""},
#endif
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Failing failing(c.op, c.code);
        state.popup.reset();
        write_changes(state, ChangeSet{AmountEdit{AmountEdit::Mode::add, 1}, {}, {}},
                      saves / "Save1.ini", true);
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Write failed (source file unchanged)");
        // The step's own message comes first, whole.
        EXPECT_EQ(os_error_code(state.popup->body), c.code) << state.popup->body;
        if (c.advice.empty()) {
            EXPECT_EQ(state.popup->body.find('\n'), std::string::npos) << state.popup->body;
        } else {
            EXPECT_TRUE(ends_with(state.popup->body, "\n" + c.advice)) << state.popup->body;
        }

        state.popup.reset();
        restore_confirmed(state, *restore_request(state, backup));
        ASSERT_TRUE(state.popup);
        EXPECT_EQ(state.popup->title, "Restore failed");
        if (c.restore_advice.empty()) {
            EXPECT_EQ(state.popup->body.find('\n'), std::string::npos) << state.popup->body;
        } else {
            EXPECT_TRUE(ends_with(state.popup->body, "\n" + c.restore_advice)) << state.popup->body;
        }
    }
    // A file held while the save is copied back: the held-file line.
    Failing held_rename(os::FileOp::rename, sharing_violation);
    state.popup.reset();
    restore_confirmed(state, *restore_request(state, backup));
    ASSERT_TRUE(state.popup);
    EXPECT_TRUE(ends_with(state.popup->body, held)) << state.popup->body;
}

// A restore's copies that fail are advised about the save folder they copy into, not about
// the backup folder of the "before-restore" backup made before them.
TEST_F(AdviceAfterMessages, ARestoresCopyIsAdvisedAboutTheSaveFolder) {
    back_up_now(state);
    const fs::path backup = list_backups(backups).at(0);
    // The before-restore backup copies the folder's two saves; the restore's copies follow.
    int copies = 0;
    os::set_fault_hook([&copies](os::FileOp op) {
        return op == os::FileOp::copy && ++copies > 2 ? disk_full : 0;
    });
    restore_confirmed(state, *restore_request(state, backup));
    os::set_fault_hook({});
    ASSERT_TRUE(state.popup);
    EXPECT_EQ(state.popup->title, "Restore incomplete");
    EXPECT_NE(state.popup->body.find("\n" + disk_full_advice(saves) + "\n\n"), std::string::npos)
        << state.popup->body;
}

#ifndef _WIN32
// The real condition: a save folder the user may only read. A new file cannot be made in it;
// the message says so and names the folder, not a program that may hold the file.
TEST_F(AdviceAfterMessages, AFolderTheUserMayNotWriteIn) {
    const std::optional<UnprivilegedUser> user = nobody();
    const bool root = ::geteuid() == 0;
    if (root && !user) GTEST_SKIP() << "no unprivileged user to try it as";
    ChildOptions options;
    fs::create_directories(backups);
    if (root) {
        // The user may enter the folders and read the saves, and owns the backup folder.
        fs::permissions(dir.path(), fs::perms(0755));
        fs::permissions(saves, fs::perms(0755));
        ASSERT_EQ(::chown(backups.c_str(), user->user, user->group), 0);
        options.user = user->user;
        options.group = user->group;
    } else {
        fs::permissions(saves, fs::perms(0555));
    }
    const auto before = snapshot(saves);
    state.new_file_name = "Save3.ini";
    state.gold_input = "+1";
    const ChildOutcome outcome = run_in_child(
        [this] {
            write_action(state);
            return state.popup ? state.popup->title + "|" + state.popup->body : "no message";
        },
        options);
    if (!root) fs::permissions(saves, fs::perms(0755));
    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_EQ(outcome.report, "Write failed (source file unchanged)|Writing temp file failed: " +
                                  os::error_reason(EACCES) + "\nYou may not write in " +
                                  path_text(saves) +
                                  ". Choose a folder you own, or fix its permissions.");
    EXPECT_TRUE(same_files(snapshot(saves), before));
}
#endif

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
