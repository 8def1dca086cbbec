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

// Another program's change is shown, never read in by itself: the roster and the gold stay as
// loaded, with what the player typed and queued, until "Load again" reads the file, after
// which a write starts from the save as it is now.
TEST_F(LoadedFileWatchTest, LoadAgainOnlyOnThePlayersWord) {
    state.gold_input = "+1";
    state.pending_items.push_back(ItemAddition{"Potion", 321, 1});
    SaveSpec changed;
    changed.gold = 777;
    changed.characters.resize(4);
    write_bytes(save(), save_text(changed));
    look_at_loaded_file(state, 100 * second);
    EXPECT_EQ(loaded_file_notice(state), "Save1.ini changed on disk since it was loaded.");
    for (std::int64_t t = 101; t < 110; ++t) look_at_loaded_file(state, t * second);
    EXPECT_EQ(state.loaded_gold, 12500);
    EXPECT_EQ(state.roster_rows.size(), 3u);

    state.selected_save = "Save2.ini";  // the list's choice does not matter
    perform_frame_action(state, action::LoadAgain{});
    EXPECT_EQ(loaded_file_notice(state), "");
    EXPECT_EQ(state.loaded_gold, 777);
    EXPECT_EQ(state.roster_rows.size(), 4u);
    EXPECT_EQ(state.loaded->source_path, save());
    EXPECT_EQ(state.status, "Loaded Save1.ini: 777 gold, 4 characters. Nothing changed yet.");
    EXPECT_EQ(state.gold_input, "+1");
    EXPECT_EQ(state.pending_items.size(), 1u);
    look_at_loaded_file(state, 120 * second);
    EXPECT_EQ(loaded_file_notice(state), "");

    state.selected_save = "Save1.ini";
    state.new_file_name = "Save7.ini";
    write_action(state);
    ASSERT_EQ(state.popup->title, "Done") << state.popup->body;
    EXPECT_EQ(gold_of(saves / "Save7.ini"), 778);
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
