// A full disk costs nothing: on a real small file system (tmpfs) holding the saves and the
// backups, a write or a restore that would not fit is refused before anything is made, and one
// that runs out of room part-way removes its temporary file or its half-made backup, however
// often it is tried.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cerrno>
#include <string>

#include "core/paths.h"
#include "core/restore.h"
#include "core/write_with_backup.h"
#include "os/errors.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"
#include "support/small_disk.h"

namespace qm::test {
namespace {

constexpr std::uint64_t disk_size = 12u << 20;

// A save of about 1 MB.
std::string megabyte_save(double gold) {
    SaveSpec shape;
    shape.gold = gold;
    shape.storage = Records().repeat(0, 40'000);
    return save_text(shape);
}

SaveDocument writing_gold(double gold) {
    SaveDocument doc = parsed(megabyte_save(1));
    set_override(doc, "Game Data", "0",
                 *parsed_value(parsed(megabyte_save(gold)), "Game Data", "0"));
    return doc;
}

struct FullDisk : ::testing::Test {
    SmallDisk disk{disk_size};
    fs::path saves = disk / "saves";
    fs::path backups = disk / "backups";

    void SetUp() override {
        if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
        write_bytes(saves / "Save1.ini", megabyte_save(1));
        write_bytes(saves / "Save2.ini", megabyte_save(2));
    }
    std::size_t backups_made() const { return fs::exists(backups) ? entries_in(backups) : 0; }
    void expect_saves_as_they_were() const {
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), megabyte_save(1));
        EXPECT_EQ(read_bytes(saves / "Save2.ini"), megabyte_save(2));
        EXPECT_EQ(entries_in(saves), 2u) << "a temporary file was left on the full disk";
    }
};

void expect_not_enough_space(const std::string& message, const fs::path& folder) {
    const std::string start = "Not enough free space on " + path_text(folder) + ": ";
    EXPECT_TRUE(message.starts_with(start)) << message;
    EXPECT_NE(message.find(" MB needed, "), std::string::npos) << message;
    EXPECT_TRUE(message.ends_with(" free.")) << message;
}

TEST_F(FullDisk, WriteAndRestoreAreRefusedBeforeAnythingIsMade) {
    const Result<fs::path> kept = create_backup(saves, disk / "kept", "manual");
    ASSERT_TRUE(kept.ok()) << kept.error();
    disk.fill(1'500'000);  // room for one save, not for a backup and a new file
    const std::uint64_t free = disk.free_bytes();

    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const Result<WriteDone> written =
            write_with_backup(writing_gold(5), saves / "Save1.ini", backups, true);
        ASSERT_FALSE(written.ok());
        expect_not_enough_space(written.error(), saves);
        const Result<RestoreResult> restored = restore_backup(*kept, backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_not_enough_space(restored.error(), saves);
    }
    EXPECT_EQ(backups_made(), 0u) << "a refused write left a backup";
    EXPECT_EQ(disk.free_bytes(), free);
    expect_saves_as_they_were();
}

// Room enough at the check, but the disk fills while the temporary file is written: the
// temporary file goes, the save stays, and the complete backup made before stays.
TEST_F(FullDisk, DiskFillingDuringTheWriteLeavesNoTemporaryFile) {
    SafeWriteOptions options;
    int step = 0;
    options.progress = [&](float) {
        if (++step == 2) disk.fill(100'000);  // as the temporary file is begun
    };
    const Result<WriteDone> written =
        write_with_backup(writing_gold(5), saves / "Save1.ini", backups, true, options);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), "Writing temp file failed: " + os::error_reason(ENOSPC));
    expect_saves_as_they_were();
    ASSERT_EQ(backups_made(), 1u);
    EXPECT_EQ(list_backups(backups).size(), 1u);
}

// The disk fills while a backup copies its saves: the backup removes what it made, so no
// empty or half-made backup is listed, however often it is tried.
TEST_F(FullDisk, BackupRunningOutOfRoomRemovesItself) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        SCOPED_TRACE(attempt);
        const FileProgress fill_at_second = [&](const FileStep& step) {
            if (step.file == 2) disk.fill(200'000);
        };
        const Result<fs::path> made = create_backup(saves, backups, "manual", fill_at_second);
        ASSERT_FALSE(made.ok());
        EXPECT_TRUE(made.error().starts_with("Backing up " + path_text(saves / "Save")) &&
                    made.error().ends_with(" failed: " + os::error_reason(ENOSPC)))
            << made.error();
        EXPECT_EQ(backups_made(), 0u) << "a half-made backup stayed";
        fs::remove(disk / "filler");
    }
    expect_saves_as_they_were();
}

}  // namespace
}  // namespace qm::test
#endif
