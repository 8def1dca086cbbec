// Windows: a write keeps the save's attributes and refuses a read-only save, a device is no
// save, the write lock holds against another writer of the same file under any letter case,
// and folders compare by the file system's identity.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>

#include "core/backups.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_lock.h"
#include "core/write_with_backup.h"
#include "os/locks.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

const std::string disk_sample = test::save_text(test::SaveSpec{});

SaveDocument edited_disk_sample() {
    SaveDocument doc = test::parsed(disk_sample);
    set_override(doc, "Game Data", "0", "C0FFEE");
    return doc;
}

DWORD attributes_of(const fs::path& path) {
    return ::GetFileAttributesW(path.c_str());
}

TEST(WindowsDisk, ReadOnlySaveIsRefusedAndOtherAttributesStay) {
    TempDir folder;
    const fs::path locked = folder / "Save3.ini";
    const fs::path hidden = folder / "Save4.ini";
    write_bytes(locked, disk_sample);
    write_bytes(hidden, disk_sample);
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(
        ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    write_bytes(folder / "kept" / "Save3.ini", "from a backup");
    write_bytes(folder / "kept" / "source.txt", path_text(folder.path()));

    const Status refused = safe_write(edited_disk_sample(), locked, true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), path_text(locked) + " is read-only");
    const Result<RestoreResult> restored =
        restore_backup(folder / "kept", folder / "backups", folder.path());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored),
              "Restored 0 of 1 files. Save3.ini: " + path_text(locked) + " is read-only");
    EXPECT_EQ(read_bytes(locked), disk_sample);

    const Status written = safe_write(edited_disk_sample(), hidden, true);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(hidden), render(edited_disk_sample()));
    EXPECT_EQ(attributes_of(hidden) & (FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE),
              DWORD{FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE});
    ::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_NORMAL);  // so the folder can go
}

TEST(WindowsDisk, ADeviceIsNoSave) {
    const fs::path device = L"\\\\.\\NUL";
    const Result<SaveDocument> loaded = load_save_document(device);
    ASSERT_FALSE(loaded.ok());
    EXPECT_EQ(loaded.error(), "Cannot read " + path_text(device) + ": not a regular file");
}

TEST(WindowsDisk, AWriterWaitsForTheHolderOfTheSameFileUnderAnyLetterCase) {
    TempDir folder;
    const fs::path target = folder / "Save3.ini";
    // The other writer spells the file in capitals; on Windows it is the same file.
    Result<os::FileLock> other = lock_for_writing(folder / "SAVE3.INI", folder / "SAVE3.INI");
    ASSERT_TRUE(other.ok()) << other.error();

    const Status written = safe_write(edited_disk_sample(), target, false);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), path_text(target) + " is being written by another Quillmere window");
    EXPECT_TRUE(fs::is_empty(folder.path())) << "a file was left in the save folder";

    *other = os::FileLock();  // the other writer is done
    const Status after = safe_write(edited_disk_sample(), target, false);
    EXPECT_TRUE(after.ok()) << after.error();
}

// The save folder is held while it is written: it cannot be moved away meanwhile, and if the
// system lets it go anyway, a folder put at its path gets nothing, and the write says so.
TEST(WindowsDisk, AHeldFolderIsWrittenOrNothingIs) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path moved = root / "saves.moved";
    write_bytes(saves / "Save1.ini", disk_sample);
    bool moved_away = false;
    SafeWriteOptions options;
    options.progress = [&](float done) {
        if (done < 0.5f || moved_away) return;  // at the read-back check
        moved_away = ::MoveFileW(saves.c_str(), moved.c_str()) != 0;
        if (moved_away) fs::create_directories(saves);
    };
    const Result<WriteDone> written =
        write_with_backup(edited_disk_sample(), saves / "Save1.ini", root / "backups", true, options);
    if (moved_away) {
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(), path_text(saves) + " changed while writing; nothing was written.");
        EXPECT_TRUE(fs::is_empty(saves)) << "the folder put in its place got a file";
        EXPECT_EQ(read_bytes(moved / "Save1.ini"), disk_sample);
    } else {
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), render(edited_disk_sample()));
    }
    std::printf("the held folder was %s\n", moved_away ? "moved (the write refused)"
                                                        : "kept in place (the write went on)");
}

// A temporary folder that cannot hold the lock folder (here a file stands at its path): the
// lock folder goes to the local application data folder, and writes go on.
TEST(WindowsDisk, WritesGoOnWhenTheTemporaryFolderCannotHoldLocks) {
    TempDir root;
    write_bytes(root / "not a folder", "x");
    const EnvVar tmp("TMP", path_text(root / "not a folder"));
    const EnvVar temp("TEMP", path_text(root / "not a folder"));
    const EnvVar local("LOCALAPPDATA", path_text(root / "local"));
    const Result<fs::path> folder = os::lock_folder();
    ASSERT_TRUE(folder.ok()) << folder.error();
    EXPECT_EQ(*folder, root / "local" / "Quillmere" / "locks");
    const Status written = safe_write(edited_disk_sample(), root / "Save1.ini", false);
    EXPECT_TRUE(written.ok()) << written.error();
}

}  // namespace
}  // namespace qm
#endif
