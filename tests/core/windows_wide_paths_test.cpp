// Windows: folders named with letters outside the ANSI code page work everywhere a save
// folder or backup folder is used, and system errors read "{message} (os error {code})".
#ifdef _WIN32
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/locations.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "os/environment.h"
#include "support/disk_fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

// Greek, Cyrillic and CJK: no single Windows code page holds all of them.
const std::wstring wide_name = L"Sauvegardes \u03A9\u03BC\u03AD\u03B3\u03B1 \u0416 \u5B58\u6863";

const std::string sample_save =
    "[Game Data]\r\n"
    "0=\"0A0B\"\r\n"
    "[Characters]\r\n"
    "0=\"00FF\"\r\n"
    "[Storage]\r\n"
    "0=\"1234\"\r\n";

// The shape of every {reason}: the system's text (its wording is Wine's or Windows'),
// then the error code, when the code is certain.
void expect_reason_shape(const std::string& message, const std::string& prefix,
                         std::optional<int> code) {
    SCOPED_TRACE(message);
    ASSERT_TRUE(message.starts_with(prefix));
    const std::string reason = message.substr(prefix.size());
    EXPECT_TRUE(std::regex_match(reason, std::regex(R"(\S.* \(os error [0-9]+\))")));
    if (code) {
        EXPECT_TRUE(reason.ends_with(" (os error " + std::to_string(*code) + ")"));
    }
}

// Sets a variable through the wide environment, and puts the old value back.
class WideEnvVar {
  public:
    WideEnvVar(const wchar_t* name, const std::wstring& value) : name_(name) {
        if (const wchar_t* old = _wgetenv(name)) old_ = old;
        _wputenv_s(name_, value.c_str());
    }
    WideEnvVar(const WideEnvVar&) = delete;
    WideEnvVar& operator=(const WideEnvVar&) = delete;
    ~WideEnvVar() { _wputenv_s(name_, old_ ? old_->c_str() : L""); }

  private:
    const wchar_t* name_;
    std::optional<std::wstring> old_;
};

TEST(WindowsWidePaths, LoadWriteBackUpAndRestoreInAFolderOutsideTheCodePage) {
    TempDir root;
    const fs::path saves = root / wide_name;
    const fs::path backups = root / (wide_name + L" backups");
    write_bytes(saves / L"Save1.ini", sample_save);

    Result<SaveDocument> doc = load_save_document(saves / L"Save1.ini");
    ASSERT_TRUE(doc.ok()) << doc.error();
    set_override(*doc, "Game Data", "0", "C0FFEE");
    const Status written = safe_write(*doc, saves / L"Save2.ini", false);
    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(saves / L"Save2.ini"), render(*doc));
    const Result<std::vector<std::string>> listed = list_save_files(saves);
    ASSERT_TRUE(listed.ok()) << listed.error();
    EXPECT_EQ(*listed, (std::vector<std::string>{"Save1.ini", "Save2.ini"}));

    Result<fs::path> backup = create_backup(saves, backups, "manual");
    ASSERT_TRUE(backup.ok()) << backup.error();
    EXPECT_EQ(backup->parent_path(), backups);
    EXPECT_EQ(read_bytes(*backup / L"Save1.ini"), sample_save);
    EXPECT_EQ(read_bytes(*backup / L"source.txt"), path_text(saves));
    EXPECT_EQ(list_backups(backups), std::vector<fs::path>{*backup});
    EXPECT_EQ(count_backup_saves(*backup), 2u);

    write_bytes(saves / L"Save1.ini", "overwritten");
    Result<RestoreResult> restored = restore_backup(*backup, backups, root.path());
    ASSERT_TRUE(restored.ok()) << restored.error();
    EXPECT_EQ(restored->target, saves);  // from source.txt, read back as UTF-8
    EXPECT_EQ(read_bytes(saves / L"Save1.ini"), sample_save);
    EXPECT_EQ(read_bytes(restored->before_restore / L"Save1.ini"), "overwritten");
}

TEST(WindowsWidePaths, EnvironmentFoldersKeepTheirLetters) {
    const std::wstring local = L"C:\\Users\\" + wide_name + L"\\AppData\\Local";
    WideEnvVar variable(L"LOCALAPPDATA", local);
    EXPECT_EQ(default_save_folder(), fs::path(local) / L"Dark_Deity");
    EXPECT_EQ(os::environment_path("LOCALAPPDATA"), fs::path(local));
}

TEST(WindowsWidePaths, FailuresCarryTheSystemReasonAndCode) {
    TempDir root;
    const fs::path missing = root / wide_name / L"Save1.ini";
    Result<SaveDocument> load = load_save_document(missing);
    ASSERT_FALSE(load.ok());
    expect_reason_shape(load.error(), "Cannot read " + path_text(missing) + ": ",
                        ERROR_PATH_NOT_FOUND);

    write_bytes(root / L"Source.ini", sample_save);
    Result<SaveDocument> doc = load_save_document(root / L"Source.ini");
    ASSERT_TRUE(doc.ok()) << doc.error();
    const Status written = safe_write(*doc, missing, false);
    ASSERT_FALSE(written.ok());
    expect_reason_shape(written.error(), "Writing temp file failed: ", ERROR_PATH_NOT_FOUND);
}

// A target that another program holds open without sharing, and a folder in the target's
// place, refuse the rename; the target stays as it was and the temporary file goes. (A
// read-only target refuses it on Windows too, but Wine replaces it.)
TEST(WindowsWidePaths, ARenameTheSystemRefusesKeepsTheTarget) {
    TempDir root;
    write_bytes(root / L"Source.ini", sample_save);
    Result<SaveDocument> doc = load_save_document(root / L"Source.ini");
    ASSERT_TRUE(doc.ok()) << doc.error();
    set_override(*doc, "Game Data", "0", "C0FFEE");

    {
        const fs::path target = root / wide_name / L"Locked.ini";
        write_bytes(target, "old");
        const HANDLE held = CreateFileW(target.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                        FILE_ATTRIBUTE_NORMAL, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        const Status written = safe_write(*doc, target, true);
        CloseHandle(held);
        ASSERT_FALSE(written.ok());
        // Access denied or a sharing violation, depending on the system.
        expect_reason_shape(written.error(), "Renaming temp file failed: ", std::nullopt);
        EXPECT_EQ(read_bytes(target), "old");
        EXPECT_FALSE(fs::exists(temp_path_for(target)));
    }
    {
        const fs::path target = root / wide_name / L"Folder.ini";
        fs::create_directories(target / L"inside");
        const Status written = safe_write(*doc, target, true);
        ASSERT_FALSE(written.ok());
        expect_reason_shape(written.error(), "Renaming temp file failed: ", ERROR_ACCESS_DENIED);
        EXPECT_TRUE(fs::is_directory(target / L"inside"));
        EXPECT_FALSE(fs::exists(temp_path_for(target)));
    }
}

}  // namespace
}  // namespace qm
#endif  // _WIN32
