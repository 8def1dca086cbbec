// Two Quillmere windows writing one file: the rival_writer program is the other window, a
// real second process. A writer holds the file's lock from its temporary file to the rename;
// the other waits briefly, then fails, and never reports success for bytes it did not write.
#ifdef QUILLMERE_RIVAL_WRITER
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <sstream>

#include "core/backups.h"
#include "core/change_set.h"
#include "core/leftovers.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "os/locks.h"
#include "support/child_process.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

// The bytes a rival writes: the save with its gold.
std::string written_with_gold(const fs::path& save, double gold) {
    Result<SaveDocument> doc = load_save_document(save);
    EXPECT_TRUE(doc.ok());
    ChangeSet changes;
    changes.gold = AmountEdit{AmountEdit::Mode::set, static_cast<std::int64_t>(gold)};
    EXPECT_TRUE(apply_change_set(changes, *doc).ok());
    return render(*doc);
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

TEST(WriteLock, AWriteWaitsForTheOtherWindowThenFailsAndLeavesNothing) {
    test::TempDir dir;
    const fs::path saves = dir.path() / "saves";
    const fs::path source = dir.write("saves/Save1.ini", test::save_text(test::SaveSpec{}));
    const fs::path target = saves / "Save3.ini";
    dir.write("kept/Save3.ini", "from a backup");
    dir.write("kept/source.txt", path_text(saves));
    // The other window spells the folder through a link: one file, one lock.
    fs::create_directory_symlink(saves, dir.path() / "alias");
    Result<SaveDocument> doc = load_save_document(source);
    ASSERT_TRUE(doc.ok());

    test::Spawned other(
        {QUILLMERE_RIVAL_WRITER, "hold", (dir.path() / "alias" / "Save3.ini").string()});
    ASSERT_TRUE(other.started());
    ASSERT_EQ(other.read_byte(), 'L');

    const std::string busy = path_text(target) + " is being written by another Quillmere window";
    const Status written = safe_write(*doc, target, false);
    ASSERT_FALSE(written.ok());
    EXPECT_EQ(written.error(), busy);
    const Result<RestoreResult> restored =
        restore_backup(dir.path() / "kept", dir.path() / "backups", saves);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "Restored 0 of 1 files. Save3.ini: " + busy);
    EXPECT_EQ(entries_in(saves), 1u) << "a file was left in the save folder";

    other.close_input();
    other.wait();
    const Status after = safe_write(*doc, target, false);
    EXPECT_TRUE(after.ok()) << after.error();
}

TEST(WriteLock, TwoWindowsWritingTheSameNewFilesNeverBothSucceed) {
    test::TempDir dir;
    test::SaveSpec shape;
    shape.storage = test::Records().repeat(0, 40'000);  // a save of about 1 MB
    const fs::path source = dir.write("Save1.ini", test::save_text(shape));
    const fs::path saves = dir.path() / "saves";
    fs::create_directories(saves);
    std::vector<std::string> targets;
    for (int i = 10; i < 40; ++i)
        targets.push_back((saves / ("Save" + std::to_string(i) + ".ini")).string());
    const double golds[] = {111, 222};
    const std::string bytes[] = {written_with_gold(source, golds[0]),
                                 written_with_gold(source, golds[1])};

    std::vector<std::unique_ptr<test::Spawned>> rivals;
    for (const double gold : golds) {
        std::vector<std::string> argv = {QUILLMERE_RIVAL_WRITER, "race", source.string(),
                                         std::to_string(gold)};
        argv.insert(argv.end(), targets.begin(), targets.end());
        rivals.push_back(std::make_unique<test::Spawned>(argv));
        ASSERT_TRUE(rivals.back()->started());
    }
    for (auto& rival : rivals) rival->send('g');
    const std::vector<std::string> reports[] = {lines_of(rivals[0]->read_rest()),
                                                lines_of(rivals[1]->read_rest())};
    ASSERT_EQ(reports[0].size(), targets.size());
    ASSERT_EQ(reports[1].size(), targets.size());

    for (std::size_t i = 0; i < targets.size(); ++i) {
        SCOPED_TRACE(targets[i]);
        const bool ok[] = {reports[0][i] == "ok", reports[1][i] == "ok"};
        ASSERT_NE(ok[0], ok[1]) << "rival 1: " << reports[0][i] << "\nrival 2: " << reports[1][i];
        const int winner = ok[0] ? 0 : 1;
        EXPECT_EQ(test::read_bytes(targets[i]), bytes[winner])
            << "the file does not hold the bytes of the window that reported writing it";
        const std::string& loser = reports[1 - winner][i];
        const std::string name = path_text(targets[i]);
        EXPECT_TRUE(loser == name + " already exists" ||
                    loser == name + " is being written by another Quillmere window")
            << loser;
    }
    EXPECT_EQ(entries_in(saves), targets.size()) << "a temporary file was left";
}

// At start, what a run cut off part-way left goes: its exact temporary names beside the saves
// and the part files of backups, regular files only; not what another window is writing now
// (it holds the lock), and nothing of anyone else's.
TEST(WriteLock, LeftoversOfAnInterruptedRunGoUnlessAWindowIsWritingThem) {
    test::TempDir dir;
    const fs::path saves = dir.path() / "saves";
    const fs::path backups = dir.path() / "backups";
    for (const char* name : {"Save1.ini", "Save1.ini.tmp", "Save2.Ini.tmp", "Save4.ini.tmp",
                             "notes.tmp", "Mine.txt.tmp", "Save1.ini.tmp.tmp"}) {
        dir.write(fs::path("saves") / name, name);
    }
    fs::create_directories(saves / "Save3.ini.tmp");
    dir.write("backups/20240105_134501_manual/Save1.ini", "copy");
    dir.write("backups/20240105_134501_manual/copying.tmp", "cut off");
    dir.write("backups/20240105_134502_manual/source.txt", path_text(saves));

    // Another window writes Save4.ini and makes a backup: its files stay.
    test::Spawned writing({QUILLMERE_RIVAL_WRITER, "hold", (saves / "Save4.ini").string()});
    test::Spawned backing_up({QUILLMERE_RIVAL_WRITER, "hold", (backups / "copying.tmp").string()});
    ASSERT_EQ(writing.read_byte(), 'L');
    ASSERT_EQ(backing_up.read_byte(), 'L');
    std::vector<fs::path> removed = remove_leftovers(saves, backups);
    std::sort(removed.begin(), removed.end());
    EXPECT_EQ(removed, (std::vector<fs::path>{"Save1.ini.tmp", "Save2.Ini.tmp"}));
    EXPECT_TRUE(fs::exists(saves / "Save4.ini.tmp"));
    EXPECT_TRUE(fs::exists(backups / "20240105_134501_manual" / "copying.tmp"));
    for (const char* kept :
         {"Save1.ini", "notes.tmp", "Mine.txt.tmp", "Save1.ini.tmp.tmp", "Save3.ini.tmp"}) {
        EXPECT_TRUE(fs::exists(saves / kept)) << kept;
    }

    // The other window is done: the rest goes, and the status names it.
    writing.close_input();
    backing_up.close_input();
    writing.wait();
    backing_up.wait();
    removed = remove_leftovers(saves, backups);
    EXPECT_EQ(leftovers_text(removed),
              "Removed 2 files left by an interrupted write or backup: Save4.ini.tmp, " +
                  path_text(fs::path("20240105_134501_manual") / "copying.tmp") + ".");
    EXPECT_TRUE(fs::exists(backups / "20240105_134501_manual" / "Save1.ini"));
    EXPECT_TRUE(remove_leftovers(saves, backups).empty());
}

// Without a run-time folder the lock folder's usual place is in the temporary folder that
// every user shares, where another user can take the name first: a folder open to all, a
// link, a file, a FIFO. The taken name is passed over and never followed; the writes go on
// with a folder of this user's own (in the cache folder), and nothing is made through what
// the other user left. As root, the other user is root and the writer the unprivileged user.
TEST(WriteLock, ALockFolderNameTakenByAnotherUserIsPassedOver) {
    const bool root = ::geteuid() == 0;
    const std::optional<test::UnprivilegedUser> nobody = test::nobody();
    const bool as_nobody = root && nobody;
    const uid_t writer = as_nobody ? nobody->user : ::geteuid();
    struct Taken {
        const char* what;
        std::function<void(const fs::path& name, const fs::path& elsewhere)> make;
    };
    const Taken cases[] = {
        {"a folder open to all",
         [](const fs::path& name, const fs::path&) {
             fs::create_directory(name);
             fs::permissions(name, fs::perms::all);
         }},
        {"a link to another folder",
         [](const fs::path& name, const fs::path& elsewhere) {
             fs::create_directory_symlink(elsewhere, name);
         }},
        {"a file", [](const fs::path& name, const fs::path&) { write_bytes(name, "taken"); }},
        {"a FIFO",
         [](const fs::path& name, const fs::path&) { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); }},
    };
    for (const Taken& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        // A shared temporary folder (sticky, open to all) and a home for the writer.
        const fs::path shared = dir.path() / "tmp";
        fs::create_directory(shared);
        ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
        const fs::path elsewhere = dir.path() / "elsewhere";
        fs::create_directory(elsewhere);
        ASSERT_EQ(::chmod(elsewhere.c_str(), 0777), 0);
        const fs::path taken = shared / ("quillmere-" + std::to_string(writer));
        c.make(taken, elsewhere);
        const fs::path home = dir.path() / "home";
        const fs::path saves = home / "saves";
        dir.write("home/saves/Save1.ini", test::save_text(test::SaveSpec{}));
        test::ChildOptions options;
        if (as_nobody) {
            ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
            for (const fs::path& path : {home, saves, saves / "Save1.ini"}) {
                ASSERT_EQ(::chown(path.c_str(), nobody->user, nobody->group), 0) << path;
            }
            options.user = nobody->user;
            options.group = nobody->group;
        }

        const test::ChildOutcome outcome = test::run_in_child(
            [&] {
                ::unsetenv("XDG_RUNTIME_DIR");
                ::unsetenv("XDG_CACHE_HOME");
                ::setenv("TMPDIR", shared.c_str(), 1);
                ::setenv("HOME", home.c_str(), 1);
                Result<SaveDocument> doc = load_save_document(saves / "Save1.ini");
                if (!doc) return doc.error();
                set_override(*doc, "Game Data", "0", *parsed_value(*doc, "Game Data", "0"));
                const Status written = safe_write(*doc, saves / "Save2.ini", false);
                const Result<fs::path> folder = os::lock_folder();
                return (written ? std::string("written") : written.error()) + "\n" +
                       (folder ? path_text(*folder) : folder.error());
            },
            options);

        ASSERT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.report, "written\n" + path_text(home / ".cache" / "quillmere" / "locks"));
        EXPECT_TRUE(fs::exists(saves / "Save2.ini"));
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "a lock file was made through the link";
        if (fs::is_directory(taken) && !fs::is_symlink(taken)) {
            EXPECT_TRUE(fs::is_empty(taken)) << "a lock file was made in the folder open to all";
        }
    }
}

}  // namespace
}  // namespace qm
#endif
