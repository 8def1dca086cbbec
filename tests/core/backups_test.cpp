#include "core/backups.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>

#include "core/paths.h"
#include "os/fault_hook.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;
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
    EXPECT_EQ(count_backup_saves(*made), 3u);  // SAVE9.INI is not counted
    EXPECT_EQ(list_backups(backups), std::vector<fs::path>{*made});
    for (const auto& [file, bytes] : inis) EXPECT_EQ(read_bytes(source / file), bytes);
}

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
    for (const char* name : {"20240105_134501_before-write", "20240104_090000_manual",
                             "20240105_134501_manual", "20240105_134501_before-write_2"}) {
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

    EXPECT_EQ(names,
              (std::vector<std::string>{"20300101_000000_manual", "20240105_134501_manual",
                                        "20240105_134501_before-write_2",
                                        "20240105_134501_before-write", "20240104_090000_manual"}));
    EXPECT_TRUE(list_backups(root / "missing").empty());
    EXPECT_TRUE(list_backups(root / "backups" / "20990101_000000_manual").empty());
}

TEST(CountBackupSaves, CountsLowerCaseIniNamesOnly) {
    struct Case {
        std::vector<std::string> files;
        std::size_t expected;
    };
    const std::vector<Case> cases = {
        {{"Save1.ini", "Save2.ini", "source.txt"}, 2},
        {{"SAVE3.INI"}, 0},
        {{"Save1.Ini", ".ini", "Save1.ini.tmp", "ini"}, 0},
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

TEST(CreateBackup, FailuresReportAndKeepWhatWasCopied) {
    TempDir root;
    const fs::path source = root / "saves";
    write_bytes(source / "Save1.ini", "one");
    write_bytes(source / "Save2.ini", "two");

    {  // the source folder cannot be listed: an empty backup stays
        const Result<fs::path> made = create_backup(root / "gone", root / "b1", "manual");
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "Cannot read " + path_text(root / "gone") + ": ", ENOENT);
        ASSERT_EQ(list_backups(root / "b1").size(), 1u);
        EXPECT_TRUE(names_in(list_backups(root / "b1")[0]).empty());
    }
    {  // the backup folder's place is taken by a file: nothing new
        write_bytes(root / "b2", "a file");
        const Result<fs::path> made = create_backup(source, root / "b2", "manual");
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "Cannot create backup folder: ", EEXIST);
        EXPECT_EQ(read_bytes(root / "b2"), "a file");
    }
    {  // the second copy fails: the first copy stays, no source.txt
        int copies = 0;
        Result<fs::path> made = fail("not run");
        {
            FaultHook hook(
                [&](FileOp op) { return op == FileOp::copy && ++copies == 2 ? EIO : 0; });
            made = create_backup(source, root / "b3", "manual");
        }
        ASSERT_FALSE(made.ok());
        const std::vector<fs::path> backups = list_backups(root / "b3");
        ASSERT_EQ(backups.size(), 1u);
        const std::set<std::string> kept = names_in(backups[0]);
        ASSERT_EQ(kept.size(), 1u);
        const std::string failed = *kept.begin() == "Save1.ini" ? "Save2.ini" : "Save1.ini";
        expect_os_message(made.error(),
                          "Backing up " + path_text(source / failed) + " failed: ", EIO);
    }
    {  // source.txt cannot be written: the bare reason, the copies stay
        Result<fs::path> made = fail("not run");
        {
            FaultHook hook([](FileOp op) { return op == FileOp::open ? ENOSPC : 0; });
            made = create_backup(source, root / "b4", "manual");
        }
        ASSERT_FALSE(made.ok());
        expect_os_message(made.error(), "", ENOSPC);
        const std::vector<fs::path> backups = list_backups(root / "b4");
        ASSERT_EQ(backups.size(), 1u);
        EXPECT_EQ(names_in(backups[0]), (std::set<std::string>{"Save1.ini", "Save2.ini"}));
    }
    EXPECT_EQ(read_bytes(source / "Save1.ini"), "one");
    EXPECT_EQ(read_bytes(source / "Save2.ini"), "two");
}

TEST(RestoreBackup, CopiesLowerCaseIniBackIntoTheRecordedFolder) {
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
    EXPECT_EQ(read_bytes(saves / "SAVE3.INI"), "three changed");  // upper case: not restored
    EXPECT_EQ(read_bytes(saves / "Save5.ini"), "made later");     // never deleted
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

// Progress is told before each copy: file k of the n the step takes (any-case .ini for a
// backup, lower-case .ini for a restore); other entries are not counted.
TEST(RestoreBackup, ProgressCountsTheFilesEachStepCopies) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    for (const char* name : {"Save1.ini", "SAVE3.INI", "Save4.ini", "notes.txt"}) {
        write_bytes(saves / name, name);
    }
    using Calls = std::vector<std::pair<std::size_t, std::size_t>>;
    const auto recorder = [](Calls& calls) {
        return [&calls](std::size_t file, std::size_t files) { calls.emplace_back(file, files); };
    };
    Calls backing_up;
    const Result<fs::path> backup = create_backup(saves, backups, "manual", recorder(backing_up));
    ASSERT_TRUE(backup.ok()) << backup.error();
    EXPECT_EQ(backing_up, (Calls{{1, 3}, {2, 3}, {3, 3}}));

    write_bytes(saves / "Save5.ini", "made later");
    Calls before_restore;
    Calls restoring;
    const Result<RestoreResult> restored = restore_backup(
        *backup, backups, root / "fallback", recorder(before_restore), recorder(restoring));
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(before_restore, (Calls{{1, 4}, {2, 4}, {3, 4}, {4, 4}}));
    EXPECT_EQ(restoring, (Calls{{1, 2}, {2, 2}}));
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

TEST(RestoreBackup, FailuresRestoreNothingOrKeepTheTargetWhole) {
    TempDir root;
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    write_bytes(saves / "Save1.ini", "current");
    write_bytes(root / "backup" / "Save1.ini", "old");

    {  // source.txt names a folder that is gone: the before-restore step fails
        write_bytes(root / "backup" / "source.txt", path_text(root / "gone"));
        const Result<RestoreResult> restored = restore_backup(root / "backup", backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_os_message(restored.error(), "Cannot read " + path_text(root / "gone") + ": ",
                          ENOENT);
        const std::vector<fs::path> made = list_backups(backups);
        ASSERT_EQ(made.size(), 1u);
        EXPECT_TRUE(name_of(made[0]).ends_with("_before-restore"));
        EXPECT_TRUE(names_in(made[0]).empty());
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
        EXPECT_EQ(list_backups(backups).size(), 2u);  // each before-restore attempt stays
    }
    {  // the backup cannot be listed: the bare reason, after the before-restore backup
        const Result<RestoreResult> restored = restore_backup(root / "nothing", backups, saves);
        ASSERT_FALSE(restored.ok());
        expect_os_message(restored.error(), "", ENOENT);
        EXPECT_EQ(list_backups(backups).size(), 3u);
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
        ASSERT_FALSE(restored.ok());
        expect_os_message(
            restored.error(),
            "Restoring " + path_text(root / "backup" / "Save1.ini") + " failed: ", EIO);
        EXPECT_EQ(read_bytes(saves / "Save1.ini"), "current");
        EXPECT_EQ(names_in(saves), std::set<std::string>{"Save1.ini"});
        EXPECT_EQ(list_backups(backups).size(), 4u);
    }
}

}  // namespace
}  // namespace qm
