#include "core/backups.h"
#include "core/restore.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <map>
#include <set>

#include "core/paths.h"
#include "core/text.h"
#include "os/fault_hook.h"
#include "os/files.h"
#include "support/disk_fixtures.h"

namespace qm::test {
namespace {

using os::FileOp;

std::set<std::string> names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

std::string name_of(const fs::path& path) {
    return path.filename().string();
}

TEST(BackupTimestamp, IsLocalDateAndTimeZeroPadded) {
    {
        EnvVar tz("TZ", "UTC");
        ::tzset();
        EXPECT_EQ(backup_timestamp(1704462301), "20240105_134501");
        EXPECT_EQ(backup_timestamp(0), "19700101_000000");
        EXPECT_EQ(backup_timestamp(-30610224001), "09991231_235959");
    }
    {
        EnvVar tz("TZ", "XYZ-2");  // two hours east of UTC
        ::tzset();
        EXPECT_EQ(backup_timestamp(1704462301), "20240105_154501");
    }
    ::tzset();
}

TEST(CreateBackup, CopiesIniFilesOfAnyCaseAndRecordsTheSource) {
    TempDir root;
    const fs::path source = root / "saves";
    const std::map<std::string, std::string> inis = {
        {"Save1.ini", "one"},
        {"Save2.ini", "two\r\n\xff\x00 end"},
        {"battlesave.ini", ""},
        {"SAVE9.INI", "nine"},
    };
    for (const auto& [name, bytes] : inis) write_bytes(source / name, bytes);
    write_bytes(source / "notes.txt", "not a save");
    write_bytes(source / ".ini", "dot first: no extension");
    write_bytes(source / "old" / "Save5.ini", "in a subfolder");
    fs::create_directory(source / "folder.ini");
    const fs::path backups = root / "missing" / "parents" / "QuillmereBackups";

    const Result<fs::path> made = create_backup(source, backups, "manual");

    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(made->parent_path(), backups);
    const std::string name = name_of(*made);
    ASSERT_EQ(name.size(), 15u + 7u);
    EXPECT_EQ(name.substr(8, 1), "_");
    EXPECT_EQ(name.substr(15), "_manual");
    EXPECT_EQ(names_in(*made), (std::set<std::string>{"Save1.ini", "Save2.ini", "battlesave.ini",
                                                      "SAVE9.INI", "source.txt"}));
    for (const auto& [file, bytes] : inis) EXPECT_EQ(read_bytes(*made / file), bytes) << file;
    EXPECT_EQ(read_bytes(*made / "source.txt"), path_text(source));
    EXPECT_EQ(count_backup_saves(*made), 4u);  // SAVE9.INI too: what is copied is counted
    EXPECT_EQ(list_backups(backups), std::vector<fs::path>{*made});
    for (const auto& [file, bytes] : inis) EXPECT_EQ(read_bytes(source / file), bytes);
}

#ifndef _WIN32
// A Linux folder can hold Save1.ini, SAVE1.INI and save1.ini: three saves, three copies, and a
// restore brings each back under its own name.
TEST(CreateBackup, KeepsEverySaveWhateverItsLetterCase) {
    TempDir root;
    const fs::path saves = root / "saves";
    const std::map<std::string, std::string> inis = {
        {"Save1.ini", "one"}, {"SAVE1.INI", "ONE"}, {"save1.ini", "one, small"}};
    for (const auto& [name, bytes] : inis) write_bytes(saves / name, bytes);

    const Result<fs::path> made = create_backup(saves, root / "backups", "manual");

    ASSERT_TRUE(made.ok()) << made.error();
    EXPECT_EQ(count_backup_saves(*made), 3u);
    for (const auto& [name, bytes] : inis) {
        EXPECT_EQ(read_bytes(*made / name), bytes) << name;
        write_bytes(saves / name, "changed since");
    }
    const Result<RestoreResult> restored = restore_backup(*made, root / "backups", saves);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "");
    for (const auto& [name, bytes] : inis) EXPECT_EQ(read_bytes(saves / name), bytes) << name;
}
#endif

TEST(CreateBackup, NamesTakenInTheSameSecondGetTheNextFreeNumber) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        TempDir root;
        fs::create_directories(root / "saves");
        const std::string base = backup_timestamp(std::time(nullptr)) + "_manual";
        write_bytes(root / "backups" / (base + "_2"), "a plain file takes the name too");
        std::vector<std::string> names;
        for (int i = 0; i < 3; ++i) {
            const Result<fs::path> made = create_backup(root / "saves", root / "backups", "manual");
            ASSERT_TRUE(made.ok()) << made.error();
            EXPECT_TRUE(fs::is_directory(*made));
            names.push_back(name_of(*made));
        }
        if (!names.back().starts_with(base)) continue;  // the clock moved on: try again
        EXPECT_EQ(names, (std::vector<std::string>{base, base + "_3", base + "_4"}));
        EXPECT_EQ(read_bytes(root / "backups" / (base + "_2")), "a plain file takes the name too");
        return;
    }
    FAIL() << "the clock never stood still for three backups";
}

TEST(ListBackups, NewestFirstFoldersOnly) {
    TempDir root;
    for (const char* name :
         {"20240105_134501_before-write", "20240104_090000_manual", "20240105_134501_manual",
          "20240105_134501_before-write_2", "20240105_134501_before-write_10",
          "20240105_134501_before-write_9", "20240105_134501_before-write_12"}) {
        fs::create_directories(root / "backups" / name);
    }
    write_bytes(root / "backups" / "20990101_000000_manual", "a file, not a backup");
#ifdef _WIN32
    // Neither libstdc++ nor Wine makes folder links there: a plain folder takes its place.
    fs::create_directories(root / "backups" / "20300101_000000_manual");
#else
    fs::create_directories(root / "elsewhere" / "20300101_000000_manual");
    fs::create_directory_symlink(root / "elsewhere" / "20300101_000000_manual",
                                 root / "backups" / "20300101_000000_manual");
#endif

    // The listing tells folders from files: only the link is looked up.
    int lookups = 0;
    os::set_fault_hook([&lookups](os::FileOp op) {
        if (op == os::FileOp::metadata) ++lookups;
        return 0;
    });
    const std::vector<fs::path> listed = list_backups(root / "backups");
    os::set_fault_hook({});
#ifdef _WIN32
    EXPECT_EQ(lookups, 0);
#else
    EXPECT_EQ(lookups, 1);
#endif

    std::vector<std::string> names;
    for (const fs::path& backup : listed) {
        EXPECT_EQ(backup.parent_path(), root / "backups");
        names.push_back(name_of(backup));
    }

    // Among backups of one second, the number after the label counts as a number: _12 was
    // made after _9.
    EXPECT_EQ(names, (std::vector<std::string>{
                         "20300101_000000_manual", "20240105_134501_manual",
                         "20240105_134501_before-write_12", "20240105_134501_before-write_10",
                         "20240105_134501_before-write_9", "20240105_134501_before-write_2",
                         "20240105_134501_before-write", "20240104_090000_manual"}));
    EXPECT_TRUE(list_backups(root / "missing").empty());
    EXPECT_TRUE(list_backups(root / "backups" / "20990101_000000_manual").empty());
}

TEST(CountBackupSaves, CountsEveryNameThatCountsAsASave) {
    struct Case {
        std::vector<std::string> files;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {{"Save1.ini", "Save2.ini", "source.txt"}, 2},
        {{"SAVE3.INI"}, 1},
        {{"Save1.Ini", ".ini", "Save1.ini.tmp", "ini", "copying.tmp"}, 1},
        {{"a.b.ini", "..ini"}, 2},
        {{}, 0},
    };
    for (const Case& c : cases) {
        TempDir root;
        fs::create_directory(root / "backup");
        for (const std::string& file : c.files) write_bytes(root / "backup" / file, "x");
        EXPECT_EQ(count_backup_saves(root / "backup"), c.expected)
            << ::testing::PrintToString(c.files);
    }
    TempDir root;
    EXPECT_EQ(count_backup_saves(root / "missing"), 0u);
}

struct BackupFailure {
    const char* name;
    std::function<int(FileOp)> hook;
    bool source_missing = false;
    bool backup_folder_is_file = false;
};

// A backup that fails says why and removes what it made: no empty or half-made backup is left
// to be listed (and restored) as if it were whole.
TEST(CreateBackup, FailuresReportAndLeaveNoHalfMadeBackup) {
    TempDir root;
    const fs::path source = root / "saves";
    write_bytes(source / "Save1.ini", "one");
    write_bytes(source / "Save2.ini", "two");

    {  // the source folder cannot be read
        const Result<fs::path> made = create_backup(root / "gone", root / "b1", "manual");
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "Cannot read " + path_text(root / "gone") + ": ", ENOENT);
        EXPECT_TRUE(list_backups(root / "b1").empty());
    }
    {  // the backup folder's place is taken by a file
        write_bytes(root / "b2", "a file");
        const Result<fs::path> made = create_backup(source, root / "b2", "manual");
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "Cannot create backup folder: ", EEXIST);
        EXPECT_EQ(read_bytes(root / "b2"), "a file");
    }
    {  // the second copy fails: the first copy goes again
        int copies = 0;
        Result<fs::path> made = fail("not run");
        {
            FaultHook hook(
                [&](FileOp op) { return op == FileOp::copy && ++copies == 2 ? EIO : 0; });
            made = create_backup(source, root / "b3", "manual");
        }
        ASSERT_FALSE(made.ok());
        EXPECT_TRUE(made.error().starts_with("Backing up " + path_text(source / "Save")))
            << made.error();
        EXPECT_TRUE(made.error().ends_with(".ini failed: " + os::error_reason(EIO)))
            << made.error();
        EXPECT_TRUE(list_backups(root / "b3").empty());
        EXPECT_EQ(entries_in(root / "b3"), 0u);
    }
    {  // source.txt cannot be written: the bare reason, and the copies go again
        Result<fs::path> made = fail("not run");
        {
            FaultHook hook([](FileOp op) { return op == FileOp::open ? ENOSPC : 0; });
            made = create_backup(source, root / "b4", "manual");
        }
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "", ENOSPC);
        EXPECT_EQ(entries_in(root / "b4"), 0u);
    }
    EXPECT_EQ(read_bytes(source / "Save1.ini"), "one");
    EXPECT_EQ(read_bytes(source / "Save2.ini"), "two");
}

TEST(RestoreBackup, CopiesEverySaveBackIntoTheRecordedFolder) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    write_bytes(saves / "Save1.ini", "v1");
    write_bytes(saves / "SAVE3.INI", "three");
    write_bytes(saves / "Save4.ini", "four");
    const Result<fs::path> backup = create_backup(saves, backups, "before-write");
    ASSERT_TRUE(backup.ok()) << backup.error();
    write_bytes(saves / "Save1.ini", "v2");
    write_bytes(saves / "SAVE3.INI", "three changed");
    write_bytes(saves / "Save4.ini", "four changed");
    write_bytes(saves / "Save5.ini", "made later");

    const Result<RestoreResult> restored = restore_backup(*backup, backups, root / "fallback");

    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored->target, saves);
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), "v1");
    EXPECT_EQ(read_bytes(saves / "Save4.ini"), "four");
    EXPECT_EQ(read_bytes(saves / "SAVE3.INI"), "three");  // backed up, so restored
    EXPECT_EQ(restored->files, 3u);
    EXPECT_EQ(restore_shortfall(*restored), "");
    EXPECT_EQ(read_bytes(saves / "Save5.ini"), "made later");  // never deleted
    EXPECT_EQ(names_in(saves),
              (std::set<std::string>{"Save1.ini", "SAVE3.INI", "Save4.ini", "Save5.ini"}));
    // The state before the restore is itself a backup.
    const fs::path before = restored->before_restore;
    EXPECT_TRUE(name_of(before).ends_with("_before-restore"));
    EXPECT_EQ(read_bytes(before / "Save1.ini"), "v2");
    EXPECT_EQ(read_bytes(before / "Save5.ini"), "made later");
    const std::vector<fs::path> listed = list_backups(backups);
    EXPECT_NE(std::find(listed.begin(), listed.end(), before), listed.end());
    // The restored backup is unchanged, so a second restore gives the same files.
    EXPECT_EQ(names_in(*backup),
              (std::set<std::string>{"Save1.ini", "SAVE3.INI", "Save4.ini", "source.txt"}));
    EXPECT_EQ(read_bytes(*backup / "Save1.ini"), "v1");
    write_bytes(saves / "Save1.ini", "v3");
    const Result<RestoreResult> again = restore_backup(*backup, backups, root / "fallback");
    ASSERT_TRUE(again.ok()) << again.error();
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), "v1");
    EXPECT_NE(again->before_restore, before);
    EXPECT_EQ(read_bytes(again->before_restore / "Save1.ini"), "v3");
    EXPECT_EQ(list_backups(backups).size(), 3u);
    EXPECT_FALSE(fs::exists(root / "fallback"));
}

// What a run of copies told its FileProgress: the files in the order they began, and the
// bytes, checked as they came: never going back, never past the whole.
struct ToldSteps {
    std::vector<std::pair<std::size_t, std::size_t>> files;  // (k, n) as each file began
    std::vector<std::uint64_t> bytes_done;
    std::uint64_t bytes = 0;

    FileProgress recorder() {
        return [this](const FileStep& step) {
            if (files.empty() || files.back().first != step.file) {
                files.emplace_back(step.file, step.files);
            }
            EXPECT_EQ(step.files, files.back().second);
            if (!bytes_done.empty()) {
                EXPECT_GE(step.bytes_done, bytes_done.back()) << "the bytes went back";
                EXPECT_EQ(step.bytes, bytes) << "the whole changed";
            }
            bytes_done.push_back(step.bytes_done);
            bytes = step.bytes;
        };
    }
    // The largest step between two bytes told, the start and the whole included.
    std::uint64_t largest_jump() const {
        std::uint64_t largest = 0;
        std::uint64_t before = 0;
        for (const std::uint64_t done : bytes_done) {
            largest = std::max(largest, done - before);
            before = done;
        }
        return std::max(largest, bytes - before);
    }
};

// Progress is told before each copy: file k of the n the step takes (every save, whatever the
// letter case of ".ini"); other entries are not counted. The bytes grow to the size of all
// those saves, and a save of megabytes moves them on while it is copied, not in one jump.
TEST(RestoreBackup, ProgressFollowsTheFilesAndBytesEachStepCopies) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    const std::string large(os::copy_step * 5 / 2, 'x');
    write_bytes(saves / "Save1.ini", large);
    for (const char* name : {"SAVE3.INI", "Save4.ini", "notes.txt"})
        write_bytes(saves / name, name);
    const std::uint64_t saves_bytes = large.size() + 2 * 9;
    using Files = std::vector<std::pair<std::size_t, std::size_t>>;

    ToldSteps backing_up;
    const Result<fs::path> backup = create_backup(saves, backups, "manual", backing_up.recorder());
    ASSERT_TRUE(backup.ok()) << backup.error();
    EXPECT_EQ(backing_up.files, (Files{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(backing_up.bytes, saves_bytes);
    EXPECT_EQ(backing_up.bytes_done.back(), saves_bytes);
    EXPECT_LE(backing_up.largest_jump(), os::copy_step + (1u << 16));

    write_bytes(saves / "Save5.ini", "made later");
    ToldSteps before_restore;
    ToldSteps restoring;
    const Result<RestoreResult> restored = restore_backup(
        *backup, backups, root / "fallback", before_restore.recorder(), restoring.recorder());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(before_restore.files, (Files{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(before_restore.bytes_done.back(), saves_bytes + 10);
    EXPECT_EQ(restoring.files, (Files{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(restoring.bytes_done.back(), saves_bytes);
    EXPECT_EQ(restoring.bytes, saves_bytes);
    EXPECT_LE(restoring.largest_jump(), os::copy_step + (1u << 16));
}

TEST(RestoreBackup, TargetFolderComesFromSourceTxtOrTheFallback) {
    struct Case {
        const char* name;
        std::optional<std::string> source_txt;  // "{saves}" stands for the recorded folder
        bool into_recorded;
    };
    const std::vector<Case> cases = {
        {"recorded", "{saves}", true},
        {"recorded with white space around", " \t{saves}\r\n", true},
        {"no source.txt", std::nullopt, false},
        {"source.txt not UTF-8", "{saves}\xff", false},
        // A record is a path: one past the limit is not read whole, and counts as unreadable.
        {"source.txt larger than any path", "{saves}" + std::string(source_record_limit, ' '),
         false},
        {"source.txt at the limit", "{saves}" + std::string(source_record_limit - 300, ' '), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir root;
        const fs::path recorded = root / "recorded";
        const fs::path fallback = root / "fallback";
        write_bytes(recorded / "Save1.ini", "recorded now");
        write_bytes(fallback / "Save1.ini", "fallback now");
        write_bytes(root / "backup" / "Save1.ini", "from the backup");
        if (c.source_txt) {
            std::string text = *c.source_txt;
            text.replace(text.find("{saves}"), 7, path_text(recorded));
            write_bytes(root / "backup" / "source.txt", text);
        }

        const Result<RestoreResult> restored =
            restore_backup(root / "backup", root / "backups", fallback);

        ASSERT_TRUE(restored.ok()) << restored.error();
        EXPECT_EQ(restored->target, c.into_recorded ? recorded : fallback);
        EXPECT_EQ(read_bytes(recorded / "Save1.ini"),
                  c.into_recorded ? "from the backup" : "recorded now");
        EXPECT_EQ(read_bytes(fallback / "Save1.ini"),
                  c.into_recorded ? "fallback now" : "from the backup");
        EXPECT_FALSE(fs::exists(restored->target / "source.txt"));
    }
}

// A record that is not a full path names a different folder wherever the program is started:
// such a backup is refused before anything is made or copied, with a message naming it.
TEST(RestoreBackup, RecordThatIsNotAFullPathIsRefused) {
    std::vector<std::string> records = {"saves", "./saves", "", "  \r\n"};
#ifdef _WIN32
    records.push_back("\\saves");  // the current drive's root: not a full path
    records.push_back("C:saves");  // the current folder of drive C:
#endif
    for (const std::string& record : records) {
        SCOPED_TRACE(record);
        TempDir root;
        write_bytes(root / "saves" / "Save1.ini", "current");
        const fs::path backup = root / "backups" / "20240105_134501_manual";
        write_bytes(backup / "Save1.ini", "old");
        write_bytes(backup / "source.txt", record);

        const Result<fs::path> target = restore_target(backup, root / "saves");
        const Result<RestoreResult> restored =
            restore_backup(backup, root / "backups", root / "saves");

        ASSERT_FALSE(target.ok());
        EXPECT_EQ(target.error(),
                  "Cannot restore 20240105_134501_manual: its source.txt names the folder \"" +
                      trim_white_space(record) +
                      "\", which is not a full path, so where its files belong is unknown. Copy "
                      "them from " +
                      path_text(backup) + " yourself if you need them.");
        ASSERT_FALSE(restored.ok());
        EXPECT_EQ(restored.error(), target.error());
        EXPECT_EQ(list_backups(root / "backups").size(), 1u) << "a before-restore backup was made";
        EXPECT_EQ(read_bytes(root / "saves" / "Save1.ini"), "current");
    }
}

// A recorded folder of any length is shown shortened; the restore target is never cut.
TEST(RestoreBackup, LongRecordIsShortenedInTheMessageOnly) {
    TempDir root;
    const std::string record = "saves/" + std::string(5000, 'x');
    write_bytes(root / "backup" / "source.txt", record);
    const Result<fs::path> target = restore_target(root / "backup", root / "saves");
    ASSERT_FALSE(target.ok());
    EXPECT_LT(target.error().size(), 1000u);
    EXPECT_NE(target.error().find("\"saves/xxx"), std::string::npos) << target.error();
    EXPECT_NE(target.error().find("xxx\xE2\x80\xA6xxx"), std::string::npos) << target.error();
}

// Only regular files come back. A link in a backup (one that leads out of it included) is
// never followed, a folder or a FIFO named like a save is not passed over in silence, and a
// file that vanishes after the listing is named: the result says how many of the backup's saves
// came back and why each other one did not.
TEST(RestoreBackup, TellsEverySaveItCouldNotRestore) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backup = root / "backups" / "20240105_134501_manual";
    write_bytes(saves / "Save1.ini", "current one");
    write_bytes(saves / "battlesave.ini", "current battle");
    write_bytes(backup / "Save1.ini", "old one");
    write_bytes(backup / "Save2.Ini", "old two");
    write_bytes(backup / "battlesave.ini", "old battle");
    write_bytes(backup / "source.txt", path_text(saves));
    fs::create_directories(backup / "Save5.ini");
    std::map<std::string, std::string> expected_reasons = {
        {"battlesave.ini", os::error_reason(ENOENT)},  // gone when its turn came
        {"Save5.ini", "not a regular file"},
    };
#ifndef _WIN32
    write_bytes(root / "elsewhere" / "secret.ini", "another player's save");
    fs::create_symlink(root / "elsewhere" / "secret.ini", backup / "Save6.ini");
    fs::create_symlink("Save1.ini", backup / "Save7.ini");  // even one inside the backup
    ASSERT_EQ(::mkfifo((backup / "Save8.ini").c_str(), 0644), 0);
    expected_reasons["Save6.ini"] = "a link, which a restore never follows";
    expected_reasons["Save7.ini"] = "a link, which a restore never follows";
    expected_reasons["Save8.ini"] = "not a regular file";
#endif
    const std::size_t saves_in_backup = 3 + expected_reasons.size() - 1;

    // The plan lists every save of the backup before anything is copied.
    const Result<RestorePlan> plan = plan_restore(backup, saves);
    ASSERT_TRUE(plan.ok()) << plan.error();
    EXPECT_EQ(plan->files.size(), saves_in_backup);
    EXPECT_EQ(count_backup_saves(backup), saves_in_backup);

    // battlesave.ini vanishes after the listing, before its turn comes.
    const auto vanish = [&](const FileStep& step) {
        if (step.file == 1) fs::remove(backup / "battlesave.ini");
    };
    const Result<RestoreResult> restored =
        restore_backup(backup, root / "backups", saves, {}, vanish);

    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored->files, saves_in_backup);
    std::map<std::string, std::string> reasons;
    for (const NotRestored& file : restored->not_restored) {
        reasons[file.name.string()] = file.reason;
    }
    EXPECT_EQ(reasons, expected_reasons);
    // The result names the saves already back, in the order they came back.
    ASSERT_EQ(restored->restored.size(), 2u);
    const std::string shortfall = restore_shortfall(*restored);
    EXPECT_TRUE(shortfall.starts_with("Restored 2 of " + std::to_string(saves_in_backup) +
                                      " files (" + restored->restored[0].string() + ", " +
                                      restored->restored[1].string() + "). "))
        << shortfall;
    EXPECT_EQ(std::set<fs::path>(restored->restored.begin(), restored->restored.end()),
              (std::set<fs::path>{"Save1.ini", "Save2.Ini"}));
    for (const auto& [name, reason] : expected_reasons) {
        EXPECT_NE(shortfall.find(name + ": " + reason), std::string::npos) << shortfall;
    }
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), "old one");
    EXPECT_EQ(read_bytes(saves / "Save2.Ini"), "old two");
    EXPECT_EQ(read_bytes(saves / "battlesave.ini"), "current battle");
    EXPECT_EQ(names_in(saves), (std::set<std::string>{"Save1.ini", "Save2.Ini", "battlesave.ini"}))
        << "an entry that is no regular file came into the save folder";
}

// A save the restore cannot replace (here read-only) is found before anything is copied: the
// restore replaces none of the others, makes no backup, and names it.
TEST(RestoreBackup, ChecksEverySaveItWouldReplaceBeforeCopyingAny) {
    TempDir root;
    const fs::path saves = root / "saves";
    for (const char* name : {"Save1.ini", "Save2.ini", "Save3.ini"}) {
        write_bytes(saves / name, std::string("current ") + name);
        write_bytes(root / "kept" / name, std::string("old ") + name);
    }
    write_bytes(root / "kept" / "source.txt", path_text(saves));
    fs::permissions(saves / "Save2.ini", fs::perms::owner_read | fs::perms::group_read);

    const Result<RestoreResult> refused = restore_backup(root / "kept", root / "backups", saves);

    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error(), "Nothing was restored: Save2.ini: " +
                                   path_text(saves / "Save2.ini") + " is read-only");
    for (const char* name : {"Save1.ini", "Save2.ini", "Save3.ini"}) {
        EXPECT_EQ(read_bytes(saves / name), std::string("current ") + name);
    }
    EXPECT_TRUE(list_backups(root / "backups").empty()) << "a before-restore backup was made";

    fs::permissions(saves / "Save2.ini", fs::perms::owner_write, fs::perm_options::add);
    const Result<RestoreResult> restored = restore_backup(root / "kept", root / "backups", saves);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "");
    EXPECT_EQ(read_bytes(saves / "Save2.ini"), "old Save2.ini");
}

TEST(RestoreBackup, FailuresRestoreNothingOrKeepTheTargetWhole) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    write_bytes(saves / "Save1.ini", "current");
    write_bytes(root / "backup" / "Save1.ini", "old");

    // Each refusal below comes before anything is made: no before-restore backup stays.
    {  // source.txt names a folder that is gone
        write_bytes(root / "backup" / "source.txt", path_text(root / "gone"));
        const Result<RestoreResult> restored = restore_backup(root / "backup", backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_os_message(restored.error(), "Cannot read " + path_text(root / "gone") + ": ",
                          ENOENT);
        EXPECT_TRUE(list_backups(backups).empty());
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), "current");
        fs::remove(root / "backup" / "source.txt");
    }
    {  // a NUL in source.txt is refused rather than cut short to the folder before it
        const std::string recorded = path_text(saves) + std::string(1, '\0') + "/elsewhere";
        write_bytes(root / "backup" / "source.txt", recorded);
        const Result<RestoreResult> restored = restore_backup(root / "backup", backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_os_message(restored.error(), "Cannot read " + recorded + ": ", EINVAL);
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), "current");
        fs::remove(root / "backup" / "source.txt");
        EXPECT_TRUE(list_backups(backups).empty());
    }
    {  // the backup cannot be read: the bare reason
        const Result<RestoreResult> restored = restore_backup(root / "nothing", backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_os_message(restored.error(), "", ENOENT);
        EXPECT_TRUE(list_backups(backups).empty());
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), "current");
    }
    {  // the copy cannot replace the save: the save stays whole and no temporary file remains
        Result<RestoreResult> restored = fail("not run");
        {
            // The before-restore backup renames its copy of Save1.ini and its source.txt.
            int renames = 0;
            FaultHook hook(
                [&](FileOp op) { return op == FileOp::rename && ++renames == 3 ? EIO : 0; });
            restored = restore_backup(root / "backup", backups, saves);
        }
        ASSERT_TRUE(restored.ok()) << restored.error();
        expect_os_message(restore_shortfall(*restored), "Restored 0 of 1 files. Save1.ini: ", EIO);
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), "current");
        EXPECT_EQ(names_in(saves), std::set<std::string>{"Save1.ini"});
        EXPECT_EQ(list_backups(backups).size(), 1u);  // the before-restore backup
    }
}

}  // namespace
}  // namespace qm::test
