// Running out of memory ends the operation with "Out of memory" and leaves the program
// working: a real address-space limit in a child process, and inputs that need more memory
// than it allows.
#ifndef _WIN32
#include <gtest/gtest.h>

#include <sstream>

#include "core/backups.h"
#include "core/change_set.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "support/child_process.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm::test {
namespace {

constexpr std::size_t headroom = std::size_t{256} << 20;

// A save of about 300 KB whose Game Data holds key 0 twenty thousand times, empty, before
// its real gold value of 150 KB. A gold change rebuilds every one of those lines with the
// new value, so the file to write grows to gigabytes.
std::string swollen_save() {
    std::vector<test::Section> sections = test::save_sections(test::SaveSpec{});
    std::vector<std::string> game(20'000, test::value_line("0", ""));
    game.push_back(
        test::value_line("0", test::Records().number(3).number(12500).repeat(0, 6'000).hex()));
    sections[0].lines = std::move(game);
    return test::save_text(sections);
}

ChangeSet gold_change() {
    ChangeSet changes;
    changes.gold = AmountEdit{AmountEdit::Mode::set, 777};
    return changes;
}

// The road of a write, step by step, one line each.
std::string write_road(const fs::path& source, const fs::path& backups) {
    std::ostringstream report;
    Result<SaveDocument> doc = load_save_document(source);
    if (!doc) return "load: " + doc.error();
    if (auto lines = apply_change_set(gold_change(), *doc); !lines)
        return "apply: " + lines.error();
    const Result<fs::path> backup = create_backup(source.parent_path(), backups, "before-write");
    if (!backup) return "backup: " + backup.error();
    const Status written = safe_write(*doc, source, true);
    return "write: " + (written ? std::string("written") : written.error());
}

TEST(OutOfMemory, EndsTheOperationWithAMessageAndTheProgramGoesOn) {
    if (!test::memory_limits_work()) {
        GTEST_SKIP() << "address-space limits do not work under the sanitizers";
    }
    test::TempDir dir;
    const std::string swollen = swollen_save();
    ASSERT_LT(swollen.size(), 400'000u);
    const fs::path saves = dir.path() / "saves";
    dir.write("saves/Save1.ini", swollen);
    dir.write("saves/Save2.ini", test::save_text(test::SaveSpec{}));
    // A save loaded while small, then grown bigger than the limit, yet nothing on disk: a
    // sparse file.
    const fs::path huge = dir.write("big/Save3.ini", test::save_text(test::SaveSpec{}));
    const Result<SaveDocument> small = load_save_document(huge);
    ASSERT_TRUE(small.ok()) << small.error();
    fs::resize_file(huge, std::uintmax_t{4} << 30);

    test::ChildOptions limited;
    limited.memory_headroom = headroom;
    const test::ChildOutcome outcome = test::run_in_child(
        [&] {
            std::string report = write_road(saves / "Save1.ini", dir.path() / "backups") + "\n";
            const Result<SaveDocument> loaded = load_save_document(huge);
            report += "load: " + (loaded ? std::string("loaded") : loaded.error()) + "\n";
            // A preview reads the loaded save afresh before it applies the changes.
            const auto preview = [&]() -> Result<std::vector<std::string>> {
                Result<SaveDocument> fresh = reload_save_document(huge, *small);
                if (!fresh) return fail(fresh.error());
                return apply_change_set(gold_change(), *fresh);
            }();
            report += "preview: " + (preview ? std::string("previewed") : preview.error()) + "\n";
            // The program is still whole: an ordinary write goes through.
            return report + write_road(saves / "Save2.ini", dir.path() / "backups") + "\n";
        },
        limited);

    ASSERT_TRUE(outcome.finished) << outcome.describe();
    EXPECT_EQ(
        outcome.report,
        "write: Out of memory\nload: Out of memory\npreview: Out of memory\nwrite: written\n");
    EXPECT_EQ(test::read_bytes(saves / "Save1.ini"), swollen);
    EXPECT_FALSE(fs::exists(temp_path_for(saves / "Save1.ini")));
}

}  // namespace
}  // namespace qm::test
#endif
