// Windows: a write keeps the save's attributes and refuses a read-only save, a device is no
// save, the write lock holds against another writer of the same file under any letter case,
// and folders compare by the file system's identity.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include "core/backups.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_lock.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

const std::string sample_save = test::save_text(test::SaveSpec{});

SaveDocument edited() {
    SaveDocument doc = test::parsed(sample_save);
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
    write_bytes(locked, sample_save);
    write_bytes(hidden, sample_save);
    ASSERT_TRUE(::SetFileAttributesW(locked.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(
        ::SetFileAttributesW(hidden.c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE));
    write_bytes(folder / "kept" / "Save3.ini", "from a backup");
    write_bytes(folder / "kept" / "source.txt", path_text(folder.path()));

    const Status refused = safe_write(edited(), locked, true);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), path_text(locked) + " is read-only");
    const Result<RestoreResult> restored =
        restore_backup(folder / "kept", folder / "backups", folder.path());
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error(), "Restoring " + path_text(folder / "kept" / "Save3.ini") +
                                    " failed: " + path_text(locked) + " is read-only");
    EXPECT_EQ(read_bytes(locked), sample_save);

    const Status written = safe_write(edited(), hidden, true);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(hidden), render(edited()));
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

    const Status written = safe_write(edited(), target, false);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), path_text(target) + " is being written by another Quillmere window");
    EXPECT_TRUE(fs::is_empty(folder.path())) << "a file was left in the save folder";

    *other = os::FileLock();  // the other writer is done
    const Status after = safe_write(edited(), target, false);
    EXPECT_TRUE(after.ok()) << after.error();
}

}  // namespace
}  // namespace qm
#endif
