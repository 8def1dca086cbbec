// Backups and restores over a folder whose listing breaks off part-way with an I/O error: a
// real FUSE file system (tests/fuse/failing_fs.c), mounted by
// scripts/test-steps/failing_folder.sh, which names the mount in QUILLMERE_FAILING_FOLDER.
// A listing cut short must never pass for the whole folder: a backup that missed a save
// would let the write replace it with no copy anywhere.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/backups.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/save_document.h"
#include "os/folders.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

constexpr int saves = 8;  // more than the file system lists before it fails

std::string save_name(int n) {
    return "Save" + std::to_string(n) + ".ini";
}

// The mounted folder, filled with saves for the test and emptied afterwards (by name: it
// cannot be listed).
class FailingFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* mount = std::getenv("QUILLMERE_FAILING_FOLDER");
        if (mount == nullptr || *mount == '\0') {
            GTEST_SKIP() << "needs a failing file system: scripts/test-steps/failing_folder.sh "
                            "mounts one and runs these tests";
        }
        folder_ = mount;
        for (int n = 1; n <= saves; ++n)
            write_bytes(folder_ / save_name(n), "save " + save_name(n));
    }
    void TearDown() override {
        std::error_code ignored;
        for (int n = 1; n <= saves; ++n) fs::remove(folder_ / save_name(n), ignored);
    }
    void expect_saves_unchanged() const {
        for (int n = 1; n <= saves; ++n) {
            EXPECT_EQ(read_bytes(folder_ / save_name(n)), "save " + save_name(n));
        }
    }
    fs::path folder_;
};

TEST_F(FailingFolder, ListingFailsInsteadOfEndingEarly) {
    const Result<std::vector<fs::path>> listed = os::list_directory(folder_);
    ASSERT_FALSE(listed.ok()) << "a listing that broke off passed as complete";
    expect_os_message(listed.error(), "", EIO);
    const Result<std::vector<std::string>> saves = list_save_files(folder_);
    ASSERT_FALSE(saves.ok()) << "the saves of a listing that broke off passed as all of them";
    expect_os_message(saves.error(), "", EIO);
}

TEST_F(FailingFolder, BackupFailsAndCopiesNothing) {
    TempDir local;
    const Result<fs::path> made = create_backup(folder_, local / "backups", "manual");
    ASSERT_FALSE(made.ok()) << "a backup that missed saves was reported as made";
    expect_os_message(made.error(), "Cannot read " + path_text(folder_) + ": ", EIO);
    EXPECT_TRUE(list_backups(local / "backups").empty()) << "the failed backup stayed";
    expect_saves_unchanged();
}

TEST_F(FailingFolder, RestoreFailsBeforeReplacingAnything) {
    TempDir local;
    write_bytes(local / "kept" / "Save1.ini", "from the backup");
    write_bytes(local / "kept" / "source.txt", path_text(folder_));
    const Result<RestoreResult> restored =
        restore_backup(local / "kept", local / "backups", local / "fallback");
    ASSERT_FALSE(restored.ok()) << "a restore went ahead with an incomplete before-restore backup";
    expect_os_message(restored.error(), "Cannot read " + path_text(folder_) + ": ", EIO);
    expect_saves_unchanged();
}

}  // namespace
}  // namespace qm
#endif
