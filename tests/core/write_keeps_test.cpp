// A write or a restore replaces a save's bytes and nothing else about it: a link stays a link
// (the file it leads to gets the bytes), permission bits, owner and group stay, a save this
// user may not write stays untouched, and names up to the 255-byte limit work.
#ifndef _WIN32
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <optional>

#include "core/backups.h"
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

// A save whose gold differs, and its document with the other gold as an override.
std::string save_with_gold(double gold) {
    test::SaveSpec shape;
    shape.gold = gold;
    return test::save_text(shape);
}

SaveDocument document_writing(double gold) {
    SaveDocument doc = test::parsed(save_with_gold(1));
    set_override(doc, "Game Data", "0",
                 *parsed_value(test::parsed(save_with_gold(gold)), "Game Data", "0"));
    return doc;
}

struct Owner {
    uid_t user;
    gid_t group;
    mode_t mode;
    bool operator==(const Owner&) const = default;
};

Owner owner_of(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return {st.st_uid, st.st_gid, st.st_mode & 07777};
}

void set_owner(const fs::path& path, const Owner& owner) {
    ASSERT_EQ(::chown(path.c_str(), owner.user, owner.group), 0);
    ASSERT_EQ(::chmod(path.c_str(), owner.mode), 0);
}

struct KeepCase {
    const char* what;
    mode_t mode;
    bool as_link;      // the save is a link to a file in another folder
    bool other_owner;  // owned by nobody (only root can make and keep that)
};

TEST(WriteKeeps, LinkPermissionsOwnerAndGroupThroughWriteAndRestore) {
    const bool root = ::geteuid() == 0;
    const std::optional<test::UnprivilegedUser> nobody = test::nobody();
    const std::vector<KeepCase> cases = {
        {"private save", 0600, false, false},
        {"group-readable save", 0640, false, false},
        {"save linked into a synced folder", 0644, true, false},
        {"linked save with private bits", 0600, true, false},
        {"a player's save written by root", 0640, false, true},
        {"a player's linked save written by root", 0600, true, true},
    };
    for (const KeepCase& c : cases) {
        if (c.other_owner && (!root || !nobody)) continue;
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path saves = dir.path() / "saves";
        const fs::path save = saves / "Save3.ini";
        const fs::path real = c.as_link ? dir.path() / "synced" / "real.ini" : save;
        dir.write(real.lexically_relative(dir.path()), save_with_gold(1));
        fs::create_directories(saves);
        if (c.as_link) fs::create_symlink("../synced/real.ini", save);
        const Owner owner{c.other_owner ? nobody->user : ::geteuid(),
                          c.other_owner ? nobody->group : ::getegid(), c.mode};
        set_owner(real, owner);
        const std::size_t entries_before = entries_in(real.parent_path());

        // A write, then a restore of the backup made before it.
        const Result<fs::path> backup = create_backup(saves, dir.path() / "backups", "manual");
        ASSERT_TRUE(backup.ok()) << backup.error();
        const SaveDocument doc = document_writing(2);
        const Status written = safe_write(doc, save, true);
        ASSERT_TRUE(written.ok()) << written.error();
        EXPECT_EQ(fs::is_symlink(save), c.as_link);
        EXPECT_EQ(test::read_bytes(real), render(doc));
        EXPECT_EQ(owner_of(real), owner);
        EXPECT_EQ(entries_in(real.parent_path()), entries_before) << "a file was left beside it";

        const Result<RestoreResult> restored =
            restore_backup(*backup, dir.path() / "backups", saves);
        ASSERT_TRUE(restored.ok()) << restored.error();
        EXPECT_EQ(fs::is_symlink(save), c.as_link);
        EXPECT_EQ(test::read_bytes(real), save_with_gold(1));
        EXPECT_EQ(owner_of(real), owner);
        EXPECT_EQ(entries_in(real.parent_path()), entries_before);
    }
}

// A save no one may write (no write permission bit, as a player sets it against cloud sync)
// is refused whoever runs the program, root included, whom the system would let write it;
// a save this user may not write is refused too. The write and the restore leave it as it
// was, and nothing beside it.
TEST(WriteKeeps, ReadOnlySaveIsRefusedForEveryUser) {
    const bool root = ::geteuid() == 0;
    const std::optional<test::UnprivilegedUser> nobody = test::nobody();
    struct Case {
        const char* what;
        mode_t mode;
        bool as_nobody;  // the program runs as the unprivileged user, the files are theirs
        bool save_owned_by_root;
    };
    std::vector<Case> cases = {{"no write bit, this user", 0444, false, false}};
    if (root && nobody) {
        cases.push_back({"no write bit, another user", 0444, true, false});
        cases.push_back({"writable by its owner only, not this user", 0644, true, true});
    } else if (root) {
        std::printf("no unprivileged user: the refusal is tried as root only\n");
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const fs::path saves = dir.path() / "saves";
        const fs::path save = dir.write("saves/Save3.ini", save_with_gold(1));
        dir.write("kept/Save3.ini", save_with_gold(5));
        dir.write("kept/source.txt", path_text(saves));
        fs::create_directories(dir.path() / "backups");
        test::ChildOptions options;
        if (c.as_nobody) {
            for (const fs::path& path :
                 {dir.path(), saves, save, dir.path() / "kept", dir.path() / "kept" / "Save3.ini",
                  dir.path() / "kept" / "source.txt", dir.path() / "backups"}) {
                ASSERT_EQ(::chown(path.c_str(), nobody->user, nobody->group), 0) << path;
            }
            if (c.save_owned_by_root) {
                ASSERT_EQ(::chown(save.c_str(), 0, 0), 0);
            }
            options.user = nobody->user;
            options.group = nobody->group;
        }
        ASSERT_EQ(::chmod(save.c_str(), c.mode), 0);

        const test::ChildOutcome outcome = test::run_in_child(
            [&] {
                const Status written = safe_write(document_writing(2), save, true);
                const Result<RestoreResult> restored =
                    restore_backup(dir.path() / "kept", dir.path() / "backups", saves);
                return "write: " + (written ? std::string("written") : written.error()) +
                       "\nrestore: " + (restored ? restore_shortfall(*restored) : restored.error());
            },
            options);

        ASSERT_TRUE(outcome.finished) << outcome.describe();
        EXPECT_EQ(outcome.report, "write: " + path_text(save) +
                                      " is read-only\nrestore: Restored 0 of 1 files. Save3.ini: " +
                                      path_text(save) + " is read-only");
        EXPECT_EQ(test::read_bytes(save), save_with_gold(1));
        EXPECT_EQ(owner_of(save).mode, c.mode);
        EXPECT_EQ(entries_in(saves), 1u);
    }
}

TEST(WriteKeeps, NamesUpToTheLimitWriteBackUpAndRestore) {
    for (const std::size_t length : {251, 252, 255}) {
        SCOPED_TRACE(length);
        test::TempDir dir;
        const fs::path saves = dir.path() / "saves";
        fs::create_directories(saves);
        const fs::path save = saves / (std::string(length - 4, 'S') + ".ini");
        const SaveDocument doc = document_writing(2);

        const Status written = safe_write(doc, save, false);
        ASSERT_TRUE(written.ok()) << written.error();
        const Result<fs::path> backup = create_backup(saves, dir.path() / "backups", "manual");
        ASSERT_TRUE(backup.ok()) << backup.error();
        EXPECT_EQ(test::read_bytes(*backup / save.filename()), render(doc));
        write_bytes(save, "changed since");
        const Result<RestoreResult> restored =
            restore_backup(*backup, dir.path() / "backups", saves);
        ASSERT_TRUE(restored.ok()) << restored.error();
        EXPECT_EQ(test::read_bytes(save), render(doc));
        EXPECT_EQ(entries_in(saves), 1u);
    }
}

}  // namespace
}  // namespace qm
#endif
