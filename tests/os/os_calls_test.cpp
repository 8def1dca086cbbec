#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "os/errors.h"
#include "os/fault_hook.h"
#include "os/files.h"
#include "os/identity.h"
#include "os/open_folder.h"
#include "support/disk_fixtures.h"

#ifndef _WIN32
#include <sys/wait.h>
#endif

namespace qm {
namespace {

using namespace qm::test;

TEST(Platform, EntryExistsForAnythingAtThePathWithoutFollowingLinks) {
    TempDir folder;
    write_bytes(folder / "file", "x");
    fs::create_directory(folder / "folder");
    EXPECT_TRUE(os::entry_exists(folder / "file"));
    EXPECT_TRUE(os::entry_exists(folder / "folder"));
    EXPECT_FALSE(os::entry_exists(folder / "nothing"));
    EXPECT_FALSE(os::entry_exists(folder / "nothing" / "below"));
#ifndef _WIN32
    fs::create_symlink(folder / "nothing", folder / "dangling");
    EXPECT_TRUE(os::entry_exists(folder / "dangling"));
    EXPECT_FALSE(os::exists(folder / "dangling"));  // which follows the link
#endif
    // The fault seam sees the look, like every other file operation.
    const FaultHook hook([](os::FileOp op) { return op == os::FileOp::metadata ? EACCES : 0; });
    EXPECT_FALSE(os::entry_exists(folder / "file"));
}

#ifndef _WIN32

TEST(Platform, ErrorReasonIsTheSystemTextAndTheCode) {
    EXPECT_EQ(os::error_reason(ENOENT), "No such file or directory (os error 2)");
    EXPECT_EQ(os::error_reason(ENOSPC), "No space left on device (os error 28)");
}

TEST(Platform, WriteFileNeverWritesThroughALink) {
    TempDir folder;
    write_bytes(folder / "Save1.ini", "the real save");
    fs::create_symlink(folder / "Save1.ini", folder / "soft.tmp");
    fs::create_hard_link(folder / "Save1.ini", folder / "hard.tmp");

    for (const char* name : {"soft.tmp", "hard.tmp"}) {
        ASSERT_TRUE(os::write_file(folder / name, "new bytes", false).ok()) << name;
        EXPECT_EQ(read_bytes(folder / name), "new bytes");
        EXPECT_FALSE(fs::is_symlink(folder / name));
    }
    EXPECT_EQ(read_bytes(folder / "Save1.ini"), "the real save");
}

TEST(Platform, NoReplaceRenameAndNewFileCopyLeaveAnExistingFile) {
    TempDir folder;
    write_bytes(folder / "a", "a");
    write_bytes(folder / "b", "b");
    const Result<bool> renamed = os::rename_no_replace(folder / "a", folder / "b");
    ASSERT_TRUE(renamed.ok()) << renamed.error();
    EXPECT_FALSE(*renamed);
    const Result<bool> copied =
        os::copy_file(folder / "a", folder / "b", os::CopyMode::new_file, true);
    expect_os_message(copied.ok() ? "" : copied.error(), "", EEXIST);
    EXPECT_EQ(read_bytes(folder / "a"), "a");
    EXPECT_EQ(read_bytes(folder / "b"), "b");

    ASSERT_TRUE(os::rename_no_replace(folder / "a", folder / "c").value());
    EXPECT_FALSE(fs::exists(folder / "a"));
    EXPECT_EQ(read_bytes(folder / "c"), "a");
}

// An xdg-open in folder/bin that writes each of its arguments followed by "|" into the file
// it returns (whole, by a rename), then ends with `status`.
fs::path fake_opener(const TempDir& folder, int status) {
    const fs::path marker = folder / "opened.txt";
    write_bytes(folder / "bin" / "xdg-open", "#!/bin/sh\nprintf '%s|' \"$@\" > '" +
                                                 marker.string() + ".part'\nmv '" +
                                                 marker.string() + ".part' '" + marker.string() +
                                                 "'\nexit " + std::to_string(status) + "\n");
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    return marker;
}

// What the fake opener wrote, once it has: it runs apart from the test.
std::string opened(const fs::path& marker) {
    for (int i = 0; i < 500 && !fs::exists(marker); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return read_bytes(marker);
}

TEST(Platform, FileBrowserStartsWithTheFolderAndLeavesNoChild) {
    TempDir folder;
    const fs::path marker = fake_opener(folder, 0);
    const fs::path target = folder / "My Backups";
    {
        EnvVar path("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
        EXPECT_TRUE(os::open_in_file_browser(target));
    }

    // Nothing of ours is left to reap: the browser was handed to init.
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(opened(marker), target.string() + "|");  // one argument
}

// No xdg-open, or one that finds no file manager: false, and nothing left to reap.
TEST(Platform, FileBrowserThatCannotStartSaysSo) {
    TempDir folder;
    write_bytes(folder / "bin" / "xdg-open", "#!/bin/sh\nexit 3\n");
    fs::permissions(folder / "bin" / "xdg-open", fs::perms::owner_all);
    fs::create_directories(folder / "empty");
    {
        EnvVar path("PATH", (folder / "bin").string());
        EXPECT_FALSE(os::open_in_file_browser(folder.path()));
    }
    {
        EnvVar path("PATH", (folder / "empty").string());
        EXPECT_FALSE(os::open_in_file_browser(folder.path()));
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
}

// Steam's keyboard link goes to xdg-open as one argument, and nothing waits for how it ends:
// an opener that fails still counts as started (a file browser that fails says so).
TEST(Platform, LinksGoToTheOpenerWithoutWaiting) {
    TempDir folder;
    const fs::path marker = fake_opener(folder, 3);
    {
        EnvVar path("PATH", (folder / "bin").string() + ":/usr/bin:/bin");
        EXPECT_TRUE(os::open_link("steam://open/keyboard"));
        EXPECT_FALSE(os::open_link("steam://open/keyboard --help"));
        EXPECT_FALSE(os::open_link("-steam://x"));
    }
    EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
    EXPECT_EQ(errno, ECHILD);
    EXPECT_EQ(opened(marker), "steam://open/keyboard|");
}

#endif

TEST(Platform, PlainLinks) {
    for (const char* link : {"steam://open/keyboard", "steam://open/bigpicture", "x://a.b_c~-/d"}) {
        EXPECT_TRUE(os::is_plain_link(link)) << link;
    }
    for (const char* link :
         {"", "steam:", "://x", "Steam://x", "steam://open keyboard", "steam://a\"b", "steam://a;b",
          "steam://a&b", "-x://a", "steam://a\nb", "steam://a\\b", "steam://%41"}) {
        EXPECT_FALSE(os::is_plain_link(link)) << link;
    }
}

}  // namespace
}  // namespace qm
