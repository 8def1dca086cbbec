// Every file operation of a write and of a restore, made to fail in turn: the first run fails
// the first operation, the next run the second, and so on until a run passes without a fault.
// After each failure the save folder holds what it held before (a temporary file may stay
// only where the safe write allows it), every backup copy is a true copy, and the message is
// the one for the step that failed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "core/backups.h"
#include "core/change_set.h"
#include "core/paths.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "os/errors.h"
#include "os/fault_hook.h"
#include "support/fixtures.h"

namespace qm {
namespace {

namespace fs = std::filesystem;
using os::FileOp;

constexpr int injected_code = 5;  // EIO on POSIX systems, "access denied" on Windows
constexpr std::size_t walk_limit = 400;

const std::string reason = os::error_reason(injected_code);

// Names and bytes of the plain files directly in a folder.
using Snapshot = std::map<std::string, std::string>;

Snapshot snapshot(const fs::path& folder) {
    Snapshot files;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().filename().string()] = test::read_bytes(entry.path());
        }
    }
    return files;
}

std::vector<fs::path> backups_in(const fs::path& backup_folder) {
    std::vector<fs::path> found;
    if (!fs::exists(backup_folder)) return found;
    for (const auto& entry : fs::directory_iterator(backup_folder)) found.push_back(entry.path());
    std::sort(found.begin(), found.end());
    return found;
}

// Every copy in every backup equals the file it was copied from; source.txt, when there,
// names the folder.
void expect_true_copies(const fs::path& backup_folder, const Snapshot& originals,
                        const fs::path& source_folder) {
    for (const fs::path& backup : backups_in(backup_folder)) {
        for (const auto& [name, bytes] : snapshot(backup)) {
            if (name == "source.txt") {
                EXPECT_EQ(bytes, path_text(source_folder)) << backup;
                continue;
            }
            ASSERT_TRUE(originals.count(name)) << "unexpected copy " << name << " in " << backup;
            EXPECT_EQ(bytes, originals.at(name)) << "copy " << name << " in " << backup;
        }
    }
}

// A backup that failed keeps no half-made file: neither a copy whose copying failed nor a
// source.txt whose writing failed (a cut-off source.txt would name another folder).
void expect_no_failed_file_in_backup(const fs::path& backup_folder, const std::string& error,
                                     const fs::path& source_folder) {
    std::optional<std::string> failed_name;
    const std::string prefix = "Backing up " + path_text(source_folder / "");
    const std::string suffix = " failed: " + reason;
    if (error == reason) {
        failed_name = "source.txt";
    } else if (error.rfind(prefix, 0) == 0 && error.size() > prefix.size() + suffix.size()) {
        failed_name = error.substr(prefix.size(), error.size() - prefix.size() - suffix.size());
    }
    if (!failed_name) return;
    for (const fs::path& backup : backups_in(backup_folder)) {
        EXPECT_FALSE(fs::exists(backup / *failed_name))
            << "the backup keeps " << *failed_name << " although making it failed: " << error;
    }
}

// Records every file operation and fails the n-th one (counting from 1; 0 fails nothing).
class FaultPlan {
  public:
    struct Call {
        std::string phase;
        FileOp op;
    };

    explicit FaultPlan(std::size_t fail_at) : fail_at_(fail_at) {
        os::set_fault_hook([this](FileOp op) {
            calls_.push_back({phase_, op});
            return calls_.size() == fail_at_ ? injected_code : 0;
        });
    }
    ~FaultPlan() { os::set_fault_hook({}); }
    FaultPlan(const FaultPlan&) = delete;
    FaultPlan& operator=(const FaultPlan&) = delete;

    void phase(std::string name) { phase_ = std::move(name); }
    bool fired() const { return fail_at_ > 0 && calls_.size() >= fail_at_; }
    // The calls up to and including the failed one.
    std::vector<Call> until_fault() const {
        return {calls_.begin(), calls_.begin() + static_cast<std::ptrdiff_t>(fail_at_)};
    }

  private:
    std::size_t fail_at_;
    std::string phase_;
    std::vector<Call> calls_;
};

// What becomes of the safe write's temporary file after a failure.
enum class Temp {
    untouched,   // the safe write never began: as it was (absent, or a stale one)
    may_remain,  // writing it failed: it may stay, empty or partly written
    gone,        // the read-back or the rename failed: it was deleted
};

// What a failed operation must lead to.
struct Expect {
    bool outcome_as_without_fault = false;  // the failure is harmless
    std::string prefix;                     // the message begins with this...
    std::string suffix;                     // ...and ends with this
    bool exact = true;                      // prefix is the whole message
    Temp temp = Temp::untouched;
    bool in_backup = false;  // the failed operation was part of making a backup
};

Expect message(std::string text, Temp temp = Temp::untouched) {
    return Expect{false, std::move(text), "", true, temp};
}
Expect message_around(std::string prefix, std::string suffix) {
    return Expect{false, std::move(prefix), std::move(suffix), false, Temp::untouched};
}
Expect harmless() {
    return Expect{true, "", "", true, Temp::untouched};
}

void expect_message(const std::string& got, const Expect& expect) {
    if (expect.exact) {
        EXPECT_EQ(got, expect.prefix);
        return;
    }
    EXPECT_TRUE(
        got.size() >= expect.prefix.size() + expect.suffix.size() &&
        got.rfind(expect.prefix, 0) == 0 &&
        got.compare(got.size() - expect.suffix.size(), expect.suffix.size(), expect.suffix) == 0)
        << got << "\n  expected: " << expect.prefix << "…" << expect.suffix;
}

Expect backup_message(FileOp op, std::optional<FileOp> owner, bool after_close,
                      const fs::path& source_folder) {
    switch (op) {
        case FileOp::create_directory:
            return message("Cannot create backup folder: " + reason);
        case FileOp::list:
            return message("Cannot read " + path_text(source_folder) + ": " + reason);
        case FileOp::metadata:
            return harmless();  // the name probe and the folder test count failures as "no"
        case FileOp::copy:
            return message_around("Backing up " + path_text(source_folder / ""),
                                  " failed: " + reason);
        case FileOp::open:
        case FileOp::write:
            return message(reason);  // source.txt
        case FileOp::rename:         // a whole copy or source.txt into its place
            if (owner == FileOp::copy) {
                return message_around("Backing up " + path_text(source_folder / ""),
                                      " failed: " + reason);
            }
            return message(reason);
        case FileOp::flush:
        case FileOp::close:
            if (after_close) return harmless();
            if (owner == FileOp::copy) {
                return message_around("Backing up " + path_text(source_folder / ""),
                                      " failed: " + reason);
            }
            return message(reason);
        default:
            ADD_FAILURE() << "unexpected operation " << static_cast<int>(op) << " in a backup";
            return harmless();
    }
}

// Where the failed call of a backup lies: the copies flush and close what they copied and
// rename it into place, the source.txt write opens, writes, flushes, closes and renames, and
// the folder flushes at the end (after a close) change nothing that was made.
Expect backup_step(const std::vector<FaultPlan::Call>& calls, std::size_t first,
                   const fs::path& source_folder) {
    const FileOp op = calls.back().op;
    std::optional<FileOp> owner;
    bool after_close = false;
    for (std::size_t i = first; i + 1 < calls.size(); ++i) {
        if (calls[i].op == FileOp::copy || calls[i].op == FileOp::open) {
            owner = calls[i].op;
            after_close = false;
        }
        if (calls[i].op == FileOp::close) after_close = true;
    }
    Expect expect = backup_message(op, owner, after_close, source_folder);
    expect.in_backup = true;
    return expect;
}

// ---- the write: load, apply, "before-write" backup, safe write -------------------------

struct WriteCase {
    const char* name;
    const char* target;  // file name in the save folder
    bool allow_overwrite;
    bool stale_temp;  // a temporary file from an earlier failed write is there
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

const WriteCase write_cases[] = {
    {"overwrite the source", "Save1.ini", true, false},
    {"new file", "Save9.ini", false, false},
    {"new file over a stale temporary file", "Save9.ini", false, true},
    {"overwrite another save", "Save2.ini", true, true},
    {"new file whose name appeared meanwhile", "Save2.ini", false, false},
};

ChangeSet gold_and_stat_change() {
    ChangeSet changes;
    changes.gold = AmountEdit{AmountEdit::Mode::set, 777};
    changes.character_edits[1].stat_edits.push_back({"STR", "+10"});
    return changes;
}

struct WriteFixture {
    test::TempDir dir;
    fs::path folder = dir.path() / "saves";
    fs::path backups = dir.path() / "backups";
    fs::path source;
    fs::path target;
    Snapshot before;
    std::string expected;  // the target's bytes after a successful write

    explicit WriteFixture(const WriteCase& c) {
        test::SaveSpec shape;
        source = dir.write("saves/Save1.ini", test::save_text(shape));
        shape.gold = 42;
        dir.write("saves/Save2.ini", test::save_text(shape));
        dir.write("saves/SAVE3.INI", "[Characters]\n");
        dir.write("saves/notes.txt", "not a save");
        target = folder / c.target;
        if (c.stale_temp) dir.write(temp_path_for(target).lexically_relative(dir.path()), "junk");
        before = snapshot(folder);

        SaveDocument doc = test::parsed(before.at("Save1.ini"));
        EXPECT_TRUE(apply_change_set(gold_and_stat_change(), doc).ok());
        expected = render(doc);
    }
};

// The steps of write_changes after the game check, each in its own phase.
Status write_changes(const WriteFixture& f, const WriteCase& c, FaultPlan& plan) {
    plan.phase("load");
    Result<SaveDocument> doc = load_save_document(f.source);
    if (!doc) return fail(doc.error());
    plan.phase("apply");
    if (auto lines = apply_change_set(gold_and_stat_change(), *doc); !lines) {
        return fail(lines.error());
    }
    plan.phase("backup");
    if (auto backup = create_backup(f.folder, f.backups, "before-write"); !backup) {
        return fail(backup.error());
    }
    plan.phase("write");
    return safe_write(*doc, f.target, c.allow_overwrite);
}

// The safe write's steps: the temporary file is opened, written, flushed and closed, then
// opened and read back, then renamed; the folder flush after the rename cannot undo it.
Expect write_step(const std::vector<FaultPlan::Call>& calls, std::size_t first,
                  const WriteFixture& f) {
    const FileOp op = calls.back().op;
    bool closed = false, renamed = false;
    for (std::size_t i = first; i + 1 < calls.size(); ++i) {
        closed = closed || calls[i].op == FileOp::close;
        renamed = renamed || calls[i].op == FileOp::rename;
    }
    const std::string temp = path_text(temp_path_for(f.target));
    const Expect temp_write = message("Writing temp file failed: " + reason, Temp::may_remain);
    switch (op) {
        case FileOp::metadata:
            return harmless();  // an unknown target counts as absent; the rename still checks
        case FileOp::open:
        case FileOp::read:
            if (closed) {
                return message("Read-back check failed: Cannot read " + temp + ": " + reason,
                               Temp::gone);
            }
            return temp_write;
        case FileOp::write:
        case FileOp::close:
            return temp_write;
        case FileOp::flush:
            return renamed ? harmless() : temp_write;
        case FileOp::rename:
            return message("Renaming temp file failed: " + reason, Temp::gone);
        default:
            ADD_FAILURE() << "unexpected operation " << static_cast<int>(op) << " in a write";
            return harmless();
    }
}

Expect expected_for_write(const FaultPlan& plan, const WriteFixture& f) {
    const auto calls = plan.until_fault();
    const std::string& phase = calls.back().phase;
    std::size_t first = calls.size() - 1;
    while (first > 0 && calls[first - 1].phase == phase) --first;
    if (phase == "load") return message("Cannot read " + path_text(f.source) + ": " + reason);
    if (phase == "backup") return backup_step(calls, first, f.folder);
    if (phase == "write") return write_step(calls, first, f);
    ADD_FAILURE() << "a file operation in phase " << phase;
    return harmless();
}

class WriteFaults : public testing::TestWithParam<WriteCase> {};

TEST_P(WriteFaults, EveryFailureLeavesTheFolderAsItWas) {
    const WriteCase& c = GetParam();
    // Writing a new file over a name that appeared since the check is refused, by the
    // existence check or, when that fails, by the rename.
    const bool refused = !c.allow_overwrite && fs::exists(WriteFixture(c).target);

    std::size_t n = 1;
    for (; n <= walk_limit; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + " fails");
        WriteFixture f(c);
        Status result = success();
        bool fired = false;
        std::optional<Expect> expect;
        {
            FaultPlan plan(n);
            result = write_changes(f, c, plan);
            fired = plan.fired();
            if (fired) expect = expected_for_write(plan, f);
        }
        const Snapshot after = snapshot(f.folder);
        expect_true_copies(f.backups, f.before, f.folder);

        if (!fired || expect->outcome_as_without_fault) {
            // No fault, or one the write rightly ignores: the write's own outcome.
            if (refused) {
                ASSERT_FALSE(result.ok());
                EXPECT_EQ(result.error(), path_text(f.target) + " already exists");
                EXPECT_EQ(after, f.before);
            } else {
                ASSERT_TRUE(result.ok()) << result.error();
                Snapshot expected = f.before;
                expected.erase(temp_path_for(f.target).filename().string());
                expected[f.target.filename().string()] = f.expected;
                EXPECT_EQ(after, expected);
                ASSERT_EQ(backups_in(f.backups).size(), 1u);
            }
            if (!fired) break;
            continue;
        }

        ASSERT_FALSE(result.ok()) << "a failed operation was reported as success";
        expect_message(result.error(), *expect);
        if (expect->in_backup) expect_no_failed_file_in_backup(f.backups, result.error(), f.folder);
        // The folder is as before; only the temporary file may differ, and only where the
        // safe write leaves it.
        const std::string temp = temp_path_for(f.target).filename().string();
        Snapshot others_after = after;
        Snapshot others_before = f.before;
        others_after.erase(temp);
        others_before.erase(temp);
        EXPECT_EQ(others_after, others_before);
        switch (expect->temp) {
            case Temp::untouched:
                EXPECT_EQ(after.count(temp), f.before.count(temp));
                if (after.count(temp) && f.before.count(temp)) {
                    EXPECT_EQ(after.at(temp), f.before.at(temp));
                }
                break;
            case Temp::may_remain:
                break;
            case Temp::gone:
                EXPECT_EQ(after.count(temp), 0u) << "a temporary file remains";
                break;
        }
    }
    std::printf("%zu file operations, each failed in turn\n", n - 1);
    EXPECT_LE(n, walk_limit) << "the walk never reached a run without a fault";
    EXPECT_GT(n, 10u) << "too few file operations were seen: is the fault hook in place?";
}

INSTANTIATE_TEST_SUITE_P(Writes, WriteFaults, testing::ValuesIn(write_cases),
                         [](const testing::TestParamInfo<WriteCase>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name) {
                                 if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
                             }
                             return name;
                         });

// ---- the restore: "before-restore" backup, then each save copied back -------------------

struct RestoreFixture {
    test::TempDir dir;
    fs::path folder = dir.path() / "saves";
    fs::path backups = dir.path() / "backups";                           // before-restore goes here
    fs::path restored = dir.path() / "kept" / "20240105_134501_manual";  // the one restored
    Snapshot before;
    Snapshot backup_before;

    RestoreFixture() {
        test::SaveSpec shape;
        dir.write("saves/Save1.ini", test::save_text(shape));
        shape.gold = 42;
        dir.write("saves/Save2.ini", test::save_text(shape));
        dir.write("saves/notes.txt", "not a save");
        shape.gold = 7;
        dir.write(restored.lexically_relative(dir.path()) / "Save1.ini", test::save_text(shape));
        shape.gold = 8;
        dir.write(restored.lexically_relative(dir.path()) / "Save3.ini", test::save_text(shape));
        dir.write(restored.lexically_relative(dir.path()) / "SAVE4.INI", "not restored");
        dir.write(restored.lexically_relative(dir.path()) / "source.txt", path_text(folder));
        before = snapshot(folder);
        backup_before = snapshot(restored);
    }
    // The save folder after a complete restore.
    Snapshot after_restore() const {
        Snapshot expected = before;
        expected["Save1.ini"] = backup_before.at("Save1.ini");
        expected["Save3.ini"] = backup_before.at("Save3.ini");
        return expected;
    }
};

// A restore reads source.txt (a failure only falls back to the folder passed in, which is
// the same here), makes the before-restore backup, lists the backup and copies each save
// back (copy, flush, close, rename); the last folder flush cannot undo anything.
Expect expected_for_restore(const FaultPlan& plan, const RestoreFixture& f) {
    const auto calls = plan.until_fault();
    const FileOp op = calls.back().op;
    std::size_t lists = 0;
    std::optional<std::size_t> backup_start;
    std::optional<FileOp> last_copy_or_rename;
    for (std::size_t i = 0; i + 1 < calls.size(); ++i) {
        if (calls[i].op == FileOp::list) ++lists;
        if (calls[i].op == FileOp::create_directory && !backup_start) backup_start = i;
        if (calls[i].op == FileOp::copy || calls[i].op == FileOp::rename) {
            last_copy_or_rename = calls[i].op;
        }
    }
    if (!backup_start && op != FileOp::create_directory) return harmless();  // source.txt
    if (lists == 0 || (lists == 1 && op != FileOp::list)) {
        return backup_step(calls, backup_start.value_or(calls.size() - 1), f.folder);
    }
    if (lists == 1) return message(reason);  // listing the backup itself
    if (op == FileOp::flush && last_copy_or_rename == FileOp::rename) return harmless();
    return message_around("Restoring " + path_text(f.restored / ""), " failed: " + reason);
}

TEST(RestoreFaults, EveryFailureKeepsEachSaveWholeAndItsOldBytesBackedUp) {
    std::size_t n = 1;
    for (; n <= walk_limit; ++n) {
        SCOPED_TRACE("operation " + std::to_string(n) + " fails");
        RestoreFixture f;
        Result<RestoreResult> result = fail("not run");
        bool fired = false;
        std::optional<Expect> expect;
        {
            FaultPlan plan(n);
            result = restore_backup(f.restored, f.backups, f.folder);
            fired = plan.fired();
            if (fired) expect = expected_for_restore(plan, f);
        }
        const Snapshot after = snapshot(f.folder);
        EXPECT_EQ(snapshot(f.restored), f.backup_before) << "the restored backup changed";
        expect_true_copies(f.backups, f.before, f.folder);

        if (!fired || expect->outcome_as_without_fault) {
            ASSERT_TRUE(result.ok()) << result.error();
            EXPECT_EQ(result->target, f.folder);
            EXPECT_EQ(after, f.after_restore());
            ASSERT_EQ(backups_in(f.backups).size(), 1u);
            EXPECT_EQ(result->before_restore, backups_in(f.backups)[0]);
            Snapshot complete = f.before;
            complete.erase("notes.txt");
            complete["source.txt"] = path_text(f.folder);
            EXPECT_EQ(snapshot(result->before_restore), complete);
            if (!fired) break;
            continue;
        }

        ASSERT_FALSE(result.ok()) << "a failed operation was reported as success";
        expect_message(result.error(), *expect);
        if (expect->in_backup) expect_no_failed_file_in_backup(f.backups, result.error(), f.folder);
        // Each save is whole: its old bytes or the backup's, never a mixture or a temporary
        // file; and whatever changed has its old bytes in a complete before-restore backup.
        bool changed = false;
        for (const auto& [name, bytes] : after) {
            const bool old_bytes = f.before.count(name) && f.before.at(name) == bytes;
            const bool restored_bytes = name != "SAVE4.INI" && name != "source.txt" &&
                                        f.backup_before.count(name) &&
                                        f.backup_before.at(name) == bytes;
            EXPECT_TRUE(old_bytes || restored_bytes) << name << " is neither old nor restored";
            changed = changed || !old_bytes;
        }
        for (const auto& [name, bytes] : f.before) {
            EXPECT_TRUE(after.count(name)) << name << " disappeared";
        }
        if (changed) {
            ASSERT_EQ(backups_in(f.backups).size(), 1u);
            EXPECT_EQ(snapshot(backups_in(f.backups)[0]).size(), 3u)  // Save1, Save2, source.txt
                << "files were replaced without a complete before-restore backup";
        }
    }
    std::printf("%zu file operations, each failed in turn\n", n - 1);
    EXPECT_LE(n, walk_limit) << "the walk never reached a run without a fault";
    EXPECT_GT(n, 10u) << "too few file operations were seen: is the fault hook in place?";
}

}  // namespace
}  // namespace qm
