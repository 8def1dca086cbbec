// The folder confirmed is the folder written. Between any two steps of a write (the
// before-write backup, the temporary file, the read-back check, the rename) or of a restore
// (the before-restore backup, each copy), the save folder is moved away and a link to another
// player's folder put at its path. Nothing may land in that other folder, the moved folder
// keeps its saves, no temporary file stays in either, and the message says what happened. A
// save folder that is a link from the start keeps working.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "core/paths.h"
#include "core/restore.h"
#include "core/write_with_backup.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm::test {
namespace {

std::string gold_save(double gold) {
    SaveSpec shape;
    shape.gold = gold;
    return save_text(shape);
}

SaveDocument document_setting_gold(double gold) {
    SaveDocument doc = parsed(gold_save(1));
    set_override(doc, "Game Data", "0", *parsed_value(parsed(gold_save(gold)), "Game Data", "0"));
    return doc;
}

// A save folder, another player's folder, and the swap of one for a link to the other.
struct Swap {
    TempDir dir;
    fs::path saves = dir / "saves";
    fs::path moved = dir / "saves.moved";
    fs::path other = dir / "other";
    fs::path backups = dir / "backups";
    bool done = false;

    Swap() {
        dir.write("saves/Save1.ini", gold_save(1));
        dir.write("saves/Save2.ini", gold_save(2));
        dir.write("other/Save1.ini", gold_save(666));
    }
    void now() {
        if (done) return;
        fs::rename(saves, moved);
        fs::create_directory_symlink(other, saves);
        done = true;
    }
    // The other folder as it was, the moved folder with its saves, no temporary file.
    void expect_nothing_landed() const {
        EXPECT_EQ(read_bytes(other / "Save1.ini"), gold_save(666));
        EXPECT_EQ(entries_in(other), 1u) << "a file was left in the other player's folder";
        EXPECT_EQ(read_bytes(moved / "Save1.ini"), gold_save(1));
        EXPECT_EQ(entries_in(moved), 2u) << "a file was left in the confirmed folder";
    }
};

TEST(FolderSwap, AWriteNeverLandsInAFolderSwappedInAtAnyStep) {
    // Steps of the safe write, counted as their progress is told: the lock, temporary file,
    // read-back check, rename.
    for (int step = 0; step <= 4; ++step) {
        SCOPED_TRACE("swapped at step " + std::to_string(step));
        Swap swap;
        SafeWriteOptions options;
        int told = 0;
        options.progress = [&](float) {
            if (++told == step) swap.now();
        };
        // Step 0: while the before-write backup copies its first file.
        const FileProgress backing_up = [&](const FileStep& at) {
            if (step == 0 && at.file == 1) swap.now();
        };

        const Result<WriteDone> written =
            write_with_backup(document_setting_gold(5), swap.saves / "Save1.ini", swap.backups,
                              true, options, backing_up);

        ASSERT_TRUE(swap.done);
        ASSERT_FALSE(written.ok()) << "the write went ahead in a swapped folder";
        EXPECT_EQ(written.error(),
                  path_text(swap.saves) + " changed while writing; nothing was written.");
        swap.expect_nothing_landed();
        // A before-write backup made from the confirmed folder holds its saves, never the
        // other player's.
        for (const fs::path& backup : list_backups(swap.backups)) {
            EXPECT_EQ(read_bytes(backup / "Save1.ini"), gold_save(1));
        }
    }
}

TEST(FolderSwap, ARestoreNeverLandsInAFolderSwappedIn) {
    struct Case {
        const char* when;
        bool during_backup;
        std::size_t before_copy;  // swapped before this copy (1: the first)
    };
    const Case cases[] = {
        {"during the before-restore backup", true, 0},
        {"before the first copy", false, 1},
        {"after one save came back", false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        Swap swap;
        const fs::path kept = swap.dir / "kept" / "20240105_134501_manual";
        swap.dir.write("kept/20240105_134501_manual/Save1.ini", gold_save(10));
        swap.dir.write("kept/20240105_134501_manual/Save2.ini", gold_save(20));
        swap.dir.write("kept/20240105_134501_manual/source.txt", path_text(swap.saves));
        const FileProgress backing_up = [&](const FileStep& step) {
            if (c.during_backup && step.file == 1) swap.now();
        };
        const FileProgress restoring = [&](const FileStep& step) {
            if (step.file == c.before_copy) swap.now();
        };

        const Result<RestoreResult> restored =
            restore_backup(kept, swap.backups, swap.saves, backing_up, restoring);

        ASSERT_TRUE(swap.done);
        const std::string changed =
            path_text(swap.saves) + " changed while writing; nothing was written.";
        EXPECT_EQ(read_bytes(swap.other / "Save1.ini"), gold_save(666));
        EXPECT_EQ(entries_in(swap.other), 1u) << "a file was left in the other player's folder";
        EXPECT_EQ(entries_in(swap.moved), 2u) << "a file was left in the confirmed folder";
        if (c.before_copy < 2) {
            ASSERT_FALSE(restored.ok()) << restore_shortfall(*restored);
            EXPECT_EQ(restored.error(), changed);
            EXPECT_EQ(read_bytes(swap.moved / "Save1.ini"), gold_save(1));
            EXPECT_EQ(read_bytes(swap.moved / "Save2.ini"), gold_save(2));
        } else {
            // One save came back into the confirmed folder; the other is named.
            ASSERT_TRUE(restored.ok()) << restored.error();
            ASSERT_EQ(restored->not_restored.size(), 1u);
            EXPECT_EQ(restored->not_restored[0].reason, changed);
            const std::string back = restored->not_restored[0].name == "Save1.ini" ? "2" : "1";
            EXPECT_EQ(read_bytes(swap.moved / ("Save" + back + ".ini")),
                      gold_save(back == "1" ? 10 : 20));
        }
    }
}

// A save folder that is a link (a Proton prefix's, a synced folder) is followed once, when the
// work starts, and written as the folder it leads to.
TEST(FolderSwap, ASaveFolderThatIsALinkKeepsWorking) {
    TempDir dir;
    dir.write("prefix/Dark_Deity/Save1.ini", gold_save(1));
    fs::create_directory_symlink(dir / "prefix" / "Dark_Deity", dir / "saves");
    const Result<WriteDone> written = write_with_backup(
        document_setting_gold(5), dir / "saves" / "Save1.ini", dir / "backups", true, {}, {});
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(dir / "prefix" / "Dark_Deity" / "Save1.ini"),
              render(document_setting_gold(5)));
    EXPECT_TRUE(fs::is_symlink(dir / "saves"));
    EXPECT_EQ(read_bytes(written->backup / "source.txt"), path_text(dir / "saves"));

    const Result<RestoreResult> restored =
        restore_backup(written->backup, dir / "backups", dir / "saves");
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "");
    EXPECT_EQ(read_bytes(dir / "prefix" / "Dark_Deity" / "Save1.ini"), gold_save(1));
}

}  // namespace
}  // namespace qm::test
#endif
