// Windows under Wine or Proton: a Linux folder seen through the Z: drive. It can hold names
// that differ only in letter case, which a backup folder of Windows cannot hold apart, and
// Unix links, which Wine shows as plain files. The fixtures are made by Unix programs that the
// test starts through Wine; elsewhere the tests are skipped.
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/backups.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_with_backup.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"
#include "support/windows_child.h"

namespace qm {
namespace {

using namespace qm::test;

const std::string unix_sample = test::save_text(test::SaveSpec{});

SaveDocument edited_unix_sample() {
    SaveDocument doc = test::parsed(unix_sample);
    set_override(doc, "Game Data", "0", "C0FFEE");
    return doc;
}

// A temporary folder spelled through Wine's Z: drive, and its Unix name for the scripts.
// Its content goes by a Unix script too: Wine cannot delete a Unix link whose file is gone,
// and the removal of the folder would go round forever.
struct UnixFolder {
    TempDir dir;
    fs::path z = through_z_drive(dir.path());
    std::string unix = unix_path(dir.path()).value_or("");
    UnixFolder() = default;
    UnixFolder(const UnixFolder&) = delete;
    UnixFolder& operator=(const UnixFolder&) = delete;
    ~UnixFolder() {
        if (!unix.empty()) run_unix_script("rm -rf " + shell_quoted(unix) + "/*");
    }
    std::string at(const std::string& name) const { return shell_quoted(unix + "/" + name); }
};

// The file a path leads to, as Windows resolves it.
fs::path final_path_of(const fs::path& path) {
    const HANDLE file = ::CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (file == INVALID_HANDLE_VALUE) return {};
    wchar_t buffer[2048];
    const DWORD length = ::GetFinalPathNameByHandleW(file, buffer, 2048, FILE_NAME_NORMALIZED);
    ::CloseHandle(file);
    return std::wstring(buffer, length);
}

// Save1.ini, SAVE1.INI and save1.ini in one Linux folder: three saves. The backup folder (here
// on Wine's C: drive, as %USERPROFILE% is) cannot hold two of them apart. The backup fails
// naming them, before anything is replaced, and leaves no backup behind; each save keeps its
// own bytes.
TEST(WindowsUnixFolders, SavesThatDifferOnlyInCaseAreNeverBackedUpAsOne) {
    if (!under_wine()) GTEST_SKIP() << "needs a Linux folder seen through Wine";
    UnixFolder folder;
    const fs::path saves = folder.z / "saves";
    const fs::path backups = folder.dir / "backups";
    write_bytes(saves / "Save2.ini", unix_sample);
    ASSERT_TRUE(run_unix_script("cd " + folder.at("saves") +
                                " && printf A > Save1.ini && printf B > SAVE1.INI && printf C "
                                "> save1.ini"));
    ASSERT_EQ(read_bytes(saves / "SAVE1.INI"), "B") << "the Unix script made no folder";

    const std::vector<std::string> names = {"Save1.ini", "SAVE1.INI", "save1.ini"};
    const auto expect_case_clash = [&](const std::string& message) {
        // The listing decides which two meet first.
        bool named = false;
        for (const std::string& first : names) {
            for (const std::string& second : names) {
                named = named || (first != second &&
                                  message == "Cannot back up " + path_text(saves) + ": " + first +
                                                 " and " + second +
                                                 " differ only in letter case, and the backup "
                                                 "folder " +
                                                 path_text(backups) +
                                                 " cannot hold both. Rename one of them, then "
                                                 "try again.");
            }
        }
        EXPECT_TRUE(named) << message;
    };

    const Result<fs::path> backup = create_backup(saves, backups, "manual");
    ASSERT_FALSE(backup.ok());
    expect_case_clash(backup.error());
    EXPECT_TRUE(list_backups(backups).empty()) << "a half-made backup stayed";

    const Result<WriteDone> written =
        write_with_backup(edited_unix_sample(), saves / "Save2.ini", backups, true);
    ASSERT_FALSE(written.ok());
    expect_case_clash(written.error());
    EXPECT_EQ(read_bytes(saves / "Save2.ini"), unix_sample);
    EXPECT_EQ(read_bytes(saves / "Save1.ini"), "A");
    EXPECT_EQ(read_bytes(saves / "SAVE1.INI"), "B");
    EXPECT_EQ(read_bytes(saves / "save1.ini"), "C");
    EXPECT_EQ(entries_in(saves), 4u) << "a temporary file was left";
}

// A save that is a Unix link stays a link, as on Linux: a write and a restore replace the file
// it leads to, beside itself, in its own folder.
TEST(WindowsUnixFolders, ASaveThatIsAUnixLinkStaysALink) {
    if (!under_wine()) GTEST_SKIP() << "needs Unix links seen through Wine";
    UnixFolder folder;
    const fs::path saves = folder.z / "saves";
    const fs::path elsewhere = folder.z / "elsewhere";
    write_bytes(saves / "Real1.ini", unix_sample);
    write_bytes(elsewhere / "Real2.ini", unix_sample);
    ASSERT_TRUE(run_unix_script("ln -s Real1.ini " + folder.at("saves/Save1.ini") +
                                " && ln -s ../elsewhere/Real2.ini " +
                                folder.at("saves/Save2.ini")));
    ASSERT_EQ(final_path_of(saves / "Save1.ini").filename(), "Real1.ini")
        << "the Unix script made no link";

    const Status written = safe_write(edited_unix_sample(), saves / "Save1.ini", true);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(saves / "Real1.ini"), render(edited_unix_sample()))
        << "the link was replaced by a file: the file it leads to was not edited";
    EXPECT_EQ(final_path_of(saves / "Save1.ini").filename(), "Real1.ini");

    write_bytes(folder.dir / "kept" / "Save2.ini", "from a backup");
    write_bytes(folder.dir / "kept" / "source.txt", path_text(saves));
    const Result<RestoreResult> restored =
        restore_backup(folder.dir / "kept", folder.dir / "backups", saves);
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restore_shortfall(*restored), "");
    EXPECT_EQ(read_bytes(elsewhere / "Real2.ini"), "from a backup");
    EXPECT_EQ(final_path_of(saves / "Save2.ini").filename(), "Real2.ini");
    EXPECT_EQ(entries_in(saves), 3u) << "a temporary file was left";
    EXPECT_EQ(entries_in(elsewhere), 1u) << "a temporary file was left";
}

}  // namespace
}  // namespace qm
#endif
