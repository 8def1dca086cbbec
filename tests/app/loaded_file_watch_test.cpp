// The loaded save changed on disk by another program is noticed: size, time or identity.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "app/actions.h"
#include "app/load.h"
#include "app/loaded_file_watch.h"
#include "app/write.h"
#include "os/fault_hook.h"
#include "support/save_folder_fixture.h"

namespace qm::test {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t second = 1'000'000'000;

// Counts the metadata calls while it lives; nothing fails.
class CountedMetadata {
  public:
    explicit CountedMetadata(int& count) {
        os::set_fault_hook([&count](os::FileOp op) {
            if (op == os::FileOp::metadata) ++count;
            return 0;
        });
    }
    CountedMetadata(const CountedMetadata&) = delete;
    CountedMetadata& operator=(const CountedMetadata&) = delete;
    ~CountedMetadata() { os::set_fault_hook({}); }
};

class LoadedFileWatchTest : public SaveFolderTest {
  protected:
    void SetUp() override {
        load_selected_save(state);
        ASSERT_TRUE(state.loaded);
        ASSERT_FALSE(state.popup) << state.popup->body;
    }
    fs::path save() const { return saves / "Save1.ini"; }
};

// Every kind of change another program makes shows the notice at the next look; the same
// file, looked at again, shows none.
TEST_F(LoadedFileWatchTest, SizeTimeIdentityAndRemovalAreNoticed) {
    struct Case {
        const char* what;
        void (*change)(const fs::path& save, const fs::path& folder);
        const char* notice;
    };
    const Case cases[] = {
        {"nothing changed", [](const fs::path&, const fs::path&) {}, ""},
        {"the same bytes written again, a new time",
         [](const fs::path& file, const fs::path&) {
             const std::string bytes = read_bytes(file);
             write_bytes(file, bytes);
             fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(3));
         },
         "Save1.ini changed on disk since it was loaded."},
        {"a line longer, at the same time",
         [](const fs::path& file, const fs::path&) {
             const auto time = fs::last_write_time(file);
             write_bytes(file, read_bytes(file) + "\n");
             fs::last_write_time(file, time);
         },
         "Save1.ini changed on disk since it was loaded."},
        {"another file renamed into its place, same size and time",
         [](const fs::path& file, const fs::path& folder) {
             const auto time = fs::last_write_time(file);
             fs::copy_file(file, folder / "new.tmp");
             fs::last_write_time(folder / "new.tmp", time);
             fs::rename(folder / "new.tmp", file);
         },
         "Save1.ini changed on disk since it was loaded."},
        {"deleted", [](const fs::path& file, const fs::path&) { fs::remove(file); },
         "Save1.ini was moved or deleted since it was loaded."},
    };
    const std::string original = read_bytes(save());
    std::int64_t now = 100 * second;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        write_bytes(save(), original);
        load_selected_save(state);
        ASSERT_TRUE(state.loaded);
        look_at_loaded_file(state, now += second);
        EXPECT_EQ(loaded_file_notice(state), "");
        c.change(save(), saves);
        look_at_loaded_file(state, now += second);
        EXPECT_EQ(loaded_file_notice(state), c.notice);
    }
}

// The disk is looked at no more than twice a second, and not at all while nothing is loaded.
TEST_F(LoadedFileWatchTest, LooksAtMostTwiceASecond) {
    int looks = 0;
    const CountedMetadata counted(looks);
    const std::int64_t start = 100 * second;
    for (std::int64_t t = 0; t <= 2 * second; t += second / 20)
        look_at_loaded_file(state, start + t);
    EXPECT_EQ(looks, 5);  // at 0, 0.5, 1, 1.5 and 2 s

    state.loaded.reset();
    looks = 0;
    look_at_loaded_file(state, start + 10 * second);
    EXPECT_EQ(looks, 0);
}

// This program's own overwrite of the loaded save is no change from elsewhere: the save is
// read again and watched from there.
TEST_F(LoadedFileWatchTest, TheProgramsOwnOverwriteIsNotAChangeFromElsewhere) {
    state.gold_input = "+1";
    state.save_as_new = false;
    write_action(state);
    ASSERT_TRUE(state.pending_confirm);
    perform_frame_action(state, action::AnswerYes{});
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    look_at_loaded_file(state, 200 * second);
    EXPECT_EQ(loaded_file_notice(state), "");
    EXPECT_EQ(gold_of(save()), 12501);
}

}  // namespace
}  // namespace qm::test
