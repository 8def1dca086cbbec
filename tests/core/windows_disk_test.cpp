// Windows: a write keeps the save's attributes and refuses a read-only save, a device is no
// save, the write lock holds against another writer of the same file however it is spelled,
// folders compare by the file system's identity, and the lock folder is found whatever became
// of %TEMP%.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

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

namespace qm::test {
namespace {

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
    ASSERT_FALSE(restored.ok());
    EXPECT_EQ(restored.error(),
              "Nothing was restored: Save3.ini: " + path_text(locked) + " is read-only");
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

// One file, one lock, however it is spelled: in another letter case (é and É too, which
// Windows takes for one letter), by another name of the same file (a hard link); for a save
// that is there and for a new one.
TEST(WindowsDisk, AWriterWaitsForTheHolderOfTheSameFileHoweverItIsSpelled) {
    struct Case {
        const wchar_t* held;     // the other writer's spelling
        const wchar_t* written;  // this writer's
        bool exists;
    };
    const Case cases[] = {
        {L"SAVE3.INI", L"Save3.ini", false},
        {L"\u00c9t\u00e9.ini", L"\u00e9T\u00c9.INI", false},
        {L"\u00c9t\u00e9.ini", L"\u00e9t\u00e9.ini", true},
        {L"Other name.ini", L"Save3.ini", true},  // a hard link to Save3.ini
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(path_text(c.held) + " held, " + path_text(c.written) + " written");
        TempDir folder;
        const fs::path target = folder / c.written;
        if (c.exists) write_bytes(target, disk_sample);
        if (c.exists && fs::path(c.written) == L"Save3.ini") {
            ASSERT_TRUE(::CreateHardLinkW((folder / c.held).c_str(), target.c_str(), nullptr));
        }
        const std::size_t entries = entries_in(folder.path());
        Result<os::FileLock> other = lock_for_writing(folder / c.held, folder / c.held);
        ASSERT_TRUE(other.ok()) << other.error();

        const Status written = safe_write(edited_disk_sample(), target, c.exists);
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(),
                  path_text(target) + " is being written by another Quillmere window");
        EXPECT_EQ(entries_in(folder.path()), entries) << "a file was left in the save folder";
        if (c.exists) {
            EXPECT_EQ(read_bytes(target), disk_sample);
        }

        *other = os::FileLock();  // the other writer is done
        const Status after = safe_write(edited_disk_sample(), target, c.exists);
        EXPECT_TRUE(after.ok()) << after.error();
    }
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
    const Result<WriteDone> written = write_with_backup(edited_disk_sample(), saves / "Save1.ini",
                                                        root / "backups", true, options);
    if (moved_away) {
        ASSERT_FALSE(written.ok());
        EXPECT_EQ(written.error(),
                  path_text(saves) + " changed while writing; nothing was written.");
        EXPECT_TRUE(fs::is_empty(saves)) << "the folder put in its place got a file";
        EXPECT_EQ(read_bytes(moved / "Save1.ini"), disk_sample);
    } else {
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), render(edited_disk_sample()));
    }
    std::printf("the held folder was %s\n",
                moved_away ? "moved (the write refused)" : "kept in place (the write went on)");
}

// %TEMP% that is gone, unset, or cannot hold the lock folder (a file stands in its path):
// the whole lock folder path is made, or the local application data folder takes its place,
// and writes go on. Where neither can be had, the message names both folders, not the save.
TEST(WindowsDisk, WritesGoOnWhateverBecameOfTheTemporaryFolder) {
    struct Case {
        const char* what;
        const char* temp;   // under the test's folder; nullptr: unset
        const char* local;  // LOCALAPPDATA under the test's folder
        const char* locks;  // the lock folder, under the test's folder; nullptr: none
    };
    const Case cases[] = {
        {"gone", "gone\\deeper\\Temp", "local", "gone\\deeper\\Temp\\Quillmere-locks"},
        {"unset", nullptr, "local", ""},  // the system's fallback, wherever it is
        {"a file in its path", "a file\\Temp", "local", "local\\Quillmere\\locks"},
        {"neither", "a file\\Temp", "a file\\local", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir root;
        write_bytes(root / "a file", "x");
        const auto under_root = [&](const char* name) -> std::optional<std::string> {
            if (name == nullptr) return std::nullopt;
            return path_text(root / path_from_text(name));
        };
        const EnvVar tmp("TMP", under_root(c.temp));
        const EnvVar temp("TEMP", under_root(c.temp));
        const EnvVar local("LOCALAPPDATA", under_root(c.local));
        const Result<fs::path> folder = os::lock_folder();
        const Status written = safe_write(edited_disk_sample(), root / "Save1.ini", false);
        if (c.locks == nullptr) {
            ASSERT_FALSE(written.ok());
            const std::string reason = written.error();
            const std::string temp_locks =
                path_text(root / "a file" / "Temp" / "Quillmere-locks") + ": ";
            const std::string local_locks =
                "; " + path_text(root / "a file" / "local" / "Quillmere" / "locks") + ": ";
            EXPECT_TRUE(reason.starts_with(
                "Cannot make a folder for lock files, which every write needs: " + temp_locks))
                << reason;
            EXPECT_NE(reason.find(local_locks), std::string::npos) << reason;
            EXPECT_EQ(folder.error(), reason);
            EXPECT_FALSE(fs::exists(root / "Save1.ini"));
            EXPECT_EQ(entries_in(root.path()), 1u) << "a file was left";
            continue;
        }
        ASSERT_TRUE(written.ok()) << written.error();
        ASSERT_TRUE(folder.ok()) << folder.error();
        if (*c.locks != '\0') {
            EXPECT_EQ(*folder, root / path_from_text(c.locks));
        }
        EXPECT_TRUE(fs::is_directory(*folder));
    }
}

}  // namespace
}  // namespace qm::test
#endif
