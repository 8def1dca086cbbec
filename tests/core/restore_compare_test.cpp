// What a restore would change, compared on real folders before anything is copied.
#include "core/restore_compare.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/paths.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace qm {
namespace {

namespace fs = std::filesystem;
using test::SaveSpec;
using test::TempDir;

// A save folder and a backup of it that differs from it in every way a file can.
struct RestoreScene {
    // Members are built in the order they are declared, so dir must come first: saves and backup
    // are built from dir.path(), and moving dir below them would read a TempDir that does not
    // exist yet.
    TempDir dir;
    fs::path saves = dir.path() / "saves";
    fs::path backup = dir.path() / "backups" / "20240105_134501_manual";
    std::string current1 = test::save_text(SaveSpec{});

    // Each pair covers one case. Save1 differs in gold and one stat, Save2 is identical, Save3 is
    // only in the folder, and Save4 is only in the backup. settings.ini differs and neither copy
    // parses as a save, only the backup's Save5 fails to parse, and Save6 is a folder in the
    // backup.
    RestoreScene() {
        SaveSpec richer;
        richer.gold = 20000;
        richer.characters[2].stats[1] = 30;  // STR of Alden
        write("saves/Save1.ini", current1);
        write("backups/20240105_134501_manual/Save1.ini", test::save_text(richer));
        const std::string same = test::save_text(SaveSpec{});
        write("saves/Save2.ini", same);
        write("backups/20240105_134501_manual/Save2.ini", same);
        write("saves/Save3.ini", same);  // only in the folder: a restore leaves it
        write("backups/20240105_134501_manual/Save4.ini", same);
        write("saves/settings.ini", "volume=3\n");
        // The two copies differ in size by the CR: "volume=3\n" is 9 bytes and "volume=5\r\n" is
        // 10, the sizes expected for settings.ini below.
        write("backups/20240105_134501_manual/settings.ini", "volume=5\r\n");
        write("saves/Save5.ini", same);
        write("backups/20240105_134501_manual/Save5.ini", "[Game Data]\n");
        write("backups/20240105_134501_manual/source.txt", path_text(saves));
        fs::create_directories(backup / "Save6.ini");  // a folder named like a save
    }
    void write(const fs::path& name, const std::string& bytes) const { dir.write(name, bytes); }

    // Uses EXPECT rather than ASSERT because ASSERT cannot return a value. On failure it returns
    // an empty map, so lookups by name then find default entries and the checks that follow fail
    // visibly.
    std::map<fs::path, FileComparison> compare() const {
        Result<RestoreComparison> comparison = compare_restore(backup, saves, {});
        EXPECT_TRUE(comparison) << (comparison ? "" : comparison.error());
        std::map<fs::path, FileComparison> by_name;
        if (!comparison) return by_name;
        EXPECT_EQ(comparison->target, saves);
        // Keyed by name so tests can look files up by name and ignore the order of the list; if
        // two entries had the same name, the later one would win.
        for (FileComparison& file : comparison->files) by_name[file.name] = std::move(file);
        return by_name;
    }
};

// Every file below `folder` and its bytes (anything else as "<not a file>", never opened).
std::map<std::string, std::string> compared_folder_files(const fs::path& folder) {
    // Keys are generic_string paths relative to the folder, so two listings of the same tree
    // compare equal on every platform. Entries that are not regular files, such as the FIFO below,
    // are recorded without being opened, because opening a FIFO for reading would block.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        files[fs::relative(entry.path(), folder).generic_string()] =
            entry.is_regular_file() ? test::read_bytes(entry.path()) : "<not a file>";
    }
    return files;
}

TEST(RestoreCompare, TellsEachSaveOfTheBackupApart) {
    const RestoreScene scene;
    std::map<fs::path, FileComparison> files = scene.compare();
    // Six: Save1, Save2, Save4, settings.ini, Save5 and Save6. Save3 is only in the folder and
    // source.txt is not counted.
    ASSERT_EQ(files.size(), 6u);  // the backup's saves: Save3.ini is not one of them

    EXPECT_EQ(files["Save1.ini"].change, FileChange::changed);
    EXPECT_EQ(
        files["Save1.ini"].difference.lines,
        (std::vector<std::string>{"Gold: 12500 \u2192 20000", "Alden (Knight): STR 10\u219230"}));
    EXPECT_EQ(files["Save2.ini"].change, FileChange::unchanged);
    EXPECT_EQ(files["Save4.ini"].change, FileChange::added);

    const FileComparison& settings = files["settings.ini"];
    EXPECT_EQ(settings.change, FileChange::unreadable);
    EXPECT_EQ(settings.size_now, 9u);
    EXPECT_EQ(settings.size_in_backup, 10u);
    EXPECT_EQ(settings.reason,
              "neither reads as a save: Not a valid Dark Deity save (missing [Characters] "
              "section)");
    EXPECT_EQ(files["Save5.ini"].change, FileChange::unreadable);
    EXPECT_EQ(files["Save5.ini"].reason,
              "the backup's copy: Not a valid Dark Deity save (missing [Characters] section)");
    // A folder in the backup with a save's name is reported, with a reason, rather than skipped.
    EXPECT_EQ(files["Save6.ini"].change, FileChange::not_restored);
    EXPECT_FALSE(files["Save6.ini"].reason.empty());

    // What was compared, to be checked again when the restore comes.
    ASSERT_TRUE(files["Save1.ini"].now);
    EXPECT_EQ(files["Save1.ini"].now->size, scene.current1.size());
    // A file absent from the folder gives `now` a default FileSeen, whereas an unreadable current
    // file (the FIFO below) leaves `now` empty.
    EXPECT_EQ(files["Save4.ini"].now, FileSeen{});  // nothing there
}

// Includes battlesave.ini besides Save1.ini, and expects both to be unchanged with no difference
// lines.
TEST(RestoreCompare, ABackupOfTheFilesAsTheyAreChangesNothing) {
    TempDir dir;
    const std::string save = test::save_text(SaveSpec{});
    for (const char* name :
         {"saves/Save1.ini", "saves/battlesave.ini", "backup/Save1.ini", "backup/battlesave.ini"}) {
        dir.write(name, save);
    }
    Result<RestoreComparison> comparison = compare_restore(dir / "backup", dir / "saves", {});
    ASSERT_TRUE(comparison);
    ASSERT_EQ(comparison->files.size(), 2u);
    for (const FileComparison& file : comparison->files) {
        EXPECT_EQ(file.change, FileChange::unchanged) << file.name;
        EXPECT_TRUE(file.difference.lines.empty());
    }
}

TEST(RestoreCompare, ReadsOnlyAndSaysWhyWhenAFolderCannotBeRead) {
    RestoreScene scene;
#ifndef _WIN32
    // A FIFO where the current save should be: told, not waited on.
    ASSERT_EQ(::mkfifo((scene.saves / "Save7.ini").c_str(), 0644), 0);
    scene.write("backups/20240105_134501_manual/Save7.ini", test::save_text(SaveSpec{}));
#endif
    const auto before = compared_folder_files(scene.dir.path());
    int writes = 0;
    {
        // The hook counts every operation that would change the disk and returns 0, so each
        // operation still goes through. Its scope ends before the later compare_restore calls, so
        // only the scene's comparison is counted.
        const test::FaultHook hook([&](os::FileOp op) {
            using os::FileOp;
            if (op == FileOp::write || op == FileOp::flush || op == FileOp::rename ||
                op == FileOp::copy || op == FileOp::create_directory || op == FileOp::remove) {
                ++writes;
            }
            return 0;
        });
        std::map<fs::path, FileComparison> files = scene.compare();
#ifndef _WIN32
        EXPECT_EQ(files["Save7.ini"].change, FileChange::unreadable);
        EXPECT_EQ(files["Save7.ini"].reason, "the current file: not a regular file");
        EXPECT_FALSE(files["Save7.ini"].now);
#endif
    }
    EXPECT_EQ(writes, 0);
    // Besides the hook's count, the whole tree, bytes and entry kinds, must be identical after the
    // comparison.
    EXPECT_EQ(before, compared_folder_files(scene.dir.path()));

    // A missing target folder fails with "Cannot read <path>: " and then the system's reason; a
    // missing backup folder fails as well.
    Result<RestoreComparison> no_target = compare_restore(scene.backup, scene.dir / "gone", {});
    ASSERT_FALSE(no_target);
    EXPECT_TRUE(
        no_target.error().starts_with("Cannot read " + path_text(scene.dir / "gone") + ": "))
        << no_target.error();
    EXPECT_FALSE(compare_restore(scene.dir / "no backup", scene.saves, {}));
}

// The comparison is taken first, then the folder is changed. changed_since reports, in name order,
// files whose current state differs from what the comparison recorded.
TEST(RestoreCompare, ChangedSinceNamesTheFilesThatChangedCameOrWent) {
    RestoreScene scene;
    Result<RestoreComparison> comparison = compare_restore(scene.backup, scene.saves, {});
    ASSERT_TRUE(comparison);
    EXPECT_TRUE(changed_since(*comparison, scene.saves).empty());

    // Appending a CR LF changes the size, so the recorded size no longer matches.
    scene.write("saves/Save2.ini", test::save_text(SaveSpec{}) + "\r\n");  // changed
    // Save4 was recorded as absent from the folder, so a file appearing there counts as a change.
    scene.write("saves/Save4.ini", "came meanwhile");                      // was not there
    fs::remove(scene.saves / "Save1.ini");                                 // went
    scene.write("saves/Save3.ini", "not in the backup: none of its business");
    EXPECT_EQ(changed_since(*comparison, scene.saves),
              (std::vector<fs::path>{"Save1.ini", "Save2.ini", "Save4.ini"}));
}

}  // namespace
}  // namespace qm
