// Windows: files that another program holds open without delete sharing, as Windows Search,
// Defender and sync clients do for a moment after a file is made or changed. The file_holder
// program is that other program, a real second process.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "os/errors.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"
#include "support/windows_child.h"

namespace qm {
namespace {

using namespace qm::test;
using namespace std::chrono_literals;

const std::string held_sample = test::save_text(test::SaveSpec{});

SaveDocument edited_held_sample() {
    SaveDocument doc = test::parsed(held_sample);
    set_override(doc, "Game Data", "0", "C0FFEE");
    return doc;
}

// An indexer watching `folder`: it holds each new temporary file for `hold` once its writer
// has closed it.
WindowsChild indexer(const fs::path& folder, std::chrono::milliseconds hold) {
    return WindowsChild(test_program(L"file_holder.exe"),
                        {L"watch", folder.native(), std::to_wstring(hold.count())});
}

// Waits, as the rename begins, until the indexer holds the temporary file: the rename surely
// meets it.
SafeWriteOptions meeting(WindowsChild& watcher, bool& met) {
    SafeWriteOptions options;
    options.progress = [&watcher, &met](float done) {
        if (done > 0.9f && !met) met = watcher.read_byte() == 'H';
    };
    return options;
}

// An indexer that holds the new temporary file for a second: the rename is tried again until
// it lets go, and the write succeeds.
TEST(WindowsHeldFiles, AWriteWaitsForAnIndexerThatHoldsItsTemporaryFile) {
    TempDir folder;
    const fs::path save = folder.write("Save1.ini", held_sample);
    WindowsChild watcher = indexer(folder.path(), 1000ms);
    ASSERT_TRUE(watcher.started());
    bool met = false;

    const Status written = safe_write(edited_held_sample(), save, true, meeting(watcher, met));

    ASSERT_TRUE(met) << "the indexer never held the temporary file";
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(save), render(edited_held_sample()));
    EXPECT_EQ(entries_in(folder.path()), 1u) << "the temporary file was left";
}

// Held for longer than the rename waits (about 2 s): the write fails with the system's reason,
// the save keeps its bytes, and the temporary file goes as soon as the indexer lets go.
TEST(WindowsHeldFiles, AWriteThatAnIndexerHoldsTooLongFailsAndLeavesNoTemporaryFile) {
    TempDir folder;
    const fs::path save = folder.write("Save1.ini", held_sample);
    WindowsChild watcher = indexer(folder.path(), 3000ms);
    ASSERT_TRUE(watcher.started());
    bool met = false;

    const Status written = safe_write(edited_held_sample(), save, true, meeting(watcher, met));

    ASSERT_TRUE(met) << "the indexer never held the temporary file";
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(),
              "Renaming temp file failed: " + os::error_reason(ERROR_SHARING_VIOLATION));
    EXPECT_EQ(read_bytes(save), held_sample);
    EXPECT_EQ(entries_in(folder.path()), 1u) << "the temporary file was left";
}

// A restore checks every save it would replace before it copies any: one that another program
// holds, or one that is read-only, stops it with nothing replaced and no backup made.
TEST(WindowsHeldFiles, ARestoreStopsBeforeCopyingWhenASaveIsHeldOrReadOnly) {
    TempDir root;
    const fs::path saves = root / "saves";
    for (const char* name : {"Save1.ini", "Save2.ini", "Save3.ini"}) {
        write_bytes(saves / name, std::string("current ") + name);
        write_bytes(root / "kept" / name, std::string("old ") + name);
    }
    write_bytes(root / "kept" / "source.txt", path_text(saves));
    const auto expect_nothing_restored = [&] {
        for (const char* name : {"Save1.ini", "Save2.ini", "Save3.ini"}) {
            EXPECT_EQ(read_bytes(saves / name), std::string("current ") + name);
        }
        EXPECT_FALSE(fs::exists(root / "backups")) << "a before-restore backup was made";
    };

    {
        WindowsChild holder(test_program(L"file_holder.exe"),
                            {L"hold", (saves / "Save2.ini").native()});
        ASSERT_EQ(holder.read_byte(), 'H');
        const Result<RestoreResult> restored =
            restore_backup(root / "kept", root / "backups", saves);
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error(),
                  "Nothing was restored: Save2.ini: " + os::error_reason(ERROR_SHARING_VIOLATION));
        expect_nothing_restored();
    }

    ASSERT_TRUE(::SetFileAttributesW((saves / "Save2.ini").c_str(), FILE_ATTRIBUTE_READONLY));
    const Result<RestoreResult> refused = restore_backup(root / "kept", root / "backups", saves);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Nothing was restored: Save2.ini: " +
                                   path_text(saves / "Save2.ini") + " is read-only");
    expect_nothing_restored();

    ASSERT_TRUE(::SetFileAttributesW((saves / "Save2.ini").c_str(), FILE_ATTRIBUTE_NORMAL));
    const Result<RestoreResult> restored = restore_backup(root / "kept", root / "backups", saves);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "");
    EXPECT_EQ(read_bytes(saves / "Save2.ini"), "old Save2.ini");
}

}  // namespace
}  // namespace qm
#endif
