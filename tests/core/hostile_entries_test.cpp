// Folder entries that are no regular file, beside a real save: a FIFO, links to /dev/zero,
// a link that leads nowhere. Nothing waits on them, nothing reads them without end, and none
// stops a load of another save, a backup, a write or a restore. Each case runs in a child
// process, so a hang ends in a timeout and reading without end in a real out-of-memory.
#ifndef _WIN32
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <set>
#include <sstream>

#include "core/backups.h"
#include "core/item_catalogue.h"
#include "core/paths.h"
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "support/child_process.h"
#include "support/disk_fixtures.h"
#include "support/fixtures.h"

namespace qm {
namespace {

using namespace qm::test;

struct HostileEntry {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string load_reason;  // after "Cannot read {path}: "
};

std::vector<HostileEntry> hostile_entries() {
    const std::string not_regular = "not a regular file";
    return {
        {"FIFO", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0644), 0); }, not_regular},
        {"link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         not_regular},
        {"link that leads nowhere",
         [](const fs::path& p) { fs::create_symlink(p.parent_path() / "gone.ini", p); },
         os::error_reason(ENOENT)},
    };
}

std::string names_in(const fs::path& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.insert(entry.path().filename().string());
    }
    std::string text;
    for (const std::string& name : names) text += (text.empty() ? "" : " ") + name;
    return text;
}

// Load, back up, write, restore and read the item table in a folder that holds the entry
// under save names and under other .ini names; one line per step.
std::string use_folder(const fs::path& root) {
    const fs::path saves = root / "saves";
    const fs::path backups = root / "backups";
    std::ostringstream report;
    for (const char* name : {"Save6.ini", "pipe.ini"}) {
        const Result<SaveDocument> loaded = load_save_document(saves / name);
        report << "load " << name << ": " << (loaded ? "loaded" : loaded.error()) << "\n";
    }
    const Result<fs::path> backup = create_backup(saves, backups, "manual");
    report << "backup: " << (backup ? names_in(*backup) : backup.error()) << "\n";

    Result<SaveDocument> doc = load_save_document(saves / "Save1.ini");
    if (!doc) return report.str() + doc.error();
    set_override(*doc, "Game Data", "0", *parsed_value(*doc, "Game Data", "0"));
    const Status written = safe_write(*doc, saves / "Save1.ini", true);
    report << "write: " << (written ? "written" : written.error()) << "\n";
    if (backup) {
        const Result<RestoreResult> restored = restore_backup(*backup, backups, saves);
        report << "restore: " << (restored ? "restored" : restored.error()) << "\n";
    }
    report << "items: " << load_item_catalogue(root / "game").size() << "\n";
    return report.str();
}

TEST(HostileEntries, AreSkippedOrRefusedAndNeverWaitedOn) {
    for (const HostileEntry& entry : hostile_entries()) {
        SCOPED_TRACE(entry.what);
        test::TempDir dir;
        const fs::path root = dir.path();
        dir.write("saves/Save1.ini", test::save_text(test::SaveSpec{}));
        fs::create_directories(root / "game");
        for (const fs::path& path : {root / "saves" / "Save6.ini", root / "saves" / "pipe.ini",
                                     root / "saves" / "z.ini", root / "game" / "Items.csv"}) {
            entry.make(path);
        }

        test::ChildOptions options;
        if (test::memory_limits_work()) options.memory_headroom = std::size_t{1} << 30;
        const test::ChildOutcome outcome =
            test::run_in_child([&] { return use_folder(root); }, options);

        ASSERT_TRUE(outcome.finished) << outcome.describe();
        const auto refused = [&](const char* name) {
            return std::string("load ") + name + ": Cannot read " +
                   path_text(root / "saves" / name) + ": " + entry.load_reason + "\n";
        };
        EXPECT_EQ(outcome.report, refused("Save6.ini") + refused("pipe.ini") +
                                      "backup: Save1.ini source.txt\n"
                                      "write: written\n"
                                      "restore: restored\n"
                                      "items: 0\n");
    }
}

}  // namespace
}  // namespace qm
#endif
