// The backup manager's disk work on the lister's thread: a frame only asks and takes answers,
// so a listing held up in the file system never holds up the frame, and the rows fill in
// once the answers come.
#include "app/backup_lister.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "app/backups.h"
#include "os/fault_hook.h"
#include "support/app_fixtures.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;
using os::FileOp;

std::vector<std::string> backup_names(const std::vector<fs::path>& backups) {
    std::vector<std::string> out;
    for (const fs::path& backup : backups) out.push_back(path_text(backup.filename()));
    return out;
}

class ListerRows : public SaveFolderTest {
  protected:
    std::shared_ptr<std::atomic<int>> wakes = work_on_threads(state);
    ListingGate gate;  // before the lister: its thread may still be in the hook afterwards

    void SetUp() override {
        dir.write("backups/20240101_000000_manual/Save1.ini", "x");
        dir.write("backups/20240102_000000_manual/Save1.ini", "x");
        dir.write("backups/20240102_000000_manual/Save2.ini", "x");
        open_backup_manager(state);
        ASSERT_TRUE(state.backup_rows.lister);
    }
    void TearDown() override { stop_backup_lister(state.backup_rows); }

    // One frame's look at the rows in view (all of them here), as the manager takes it.
    std::vector<std::optional<std::size_t>> frame() {
        const auto& rows = current_backups(state.backup_rows, backups, wall_clock_ns());
        std::vector<std::optional<std::size_t>> counts;
        for (std::size_t i = 0; i < rows.size(); ++i)
            counts.push_back(current_row_saves(state.backup_rows, i, wall_clock_ns()));
        backup_rows_drawn(state.backup_rows);
        return counts;
    }
    // Frames until every row has its count (a minute: a hang).
    std::vector<std::optional<std::size_t>> frames_until_counted() {
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::minutes(1);
        for (;;) {
            std::vector<std::optional<std::size_t>> counts = frame();
            const bool all = backups_listed(state.backup_rows, backups) &&
                             std::all_of(counts.begin(), counts.end(),
                                         [](const auto& count) { return count.has_value(); });
            if (all || std::chrono::steady_clock::now() > give_up) return counts;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
};

TEST_F(ListerRows, FramesGoOnWhileTheListingIsHeldAndTheRowsFillInAfter) {
    EXPECT_TRUE(frame().empty());
    ASSERT_TRUE(gate.wait_until_held());  // the lister's thread lists, the test's does not
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(frame().empty());
    EXPECT_FALSE(backups_listed(state.backup_rows, backups));

    gate.open();
    const std::vector<std::optional<std::size_t>> counts = frames_until_counted();
    EXPECT_EQ(backup_names(state.backup_rows.backups),
              (std::vector<std::string>{"20240102_000000_manual", "20240101_000000_manual"}));
    EXPECT_EQ(counts, (std::vector<std::optional<std::size_t>>{2, 1}));
    EXPECT_EQ(state.backup_rows.listings, 1u);
    EXPECT_EQ(state.backup_rows.countings, 2u);
    EXPECT_GT(*wakes, 0) << "the answers never woke the window";
    EXPECT_EQ(backup_row_text(state.backup_rows.backups[0], std::nullopt),
              "20240102_000000_manual   (counting\u2026)");
}

}  // namespace
}  // namespace qm::test
