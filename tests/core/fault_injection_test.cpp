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
#include "core/restore.h"
#include "core/safe_write.h"
#include "core/save_document.h"
#include "core/write_with_backup.h"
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

// No temporary file stays in the folder after a restore, whatever failed.
void expect_no_temporary_file(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_FALSE(entry.path().filename().string().ends_with(".tmp")) << entry.path();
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

// How many calls of the failed call's kind its phase made before it, counting from 1.
std::size_t ordinal_in_phase(const std::vector<FaultPlan::Call>& calls) {
    std::size_t count = 0;
    for (const FaultPlan::Call& call : calls) {
        if (call.phase == calls.back().phase && call.op == calls.back().op) ++count;
    }
    return count;
}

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

// The steps of a backup once its copies have begun (its progress tells the first).
Expect backup_message(FileOp op, std::optional<FileOp> owner, bool after_close,
                      const fs::path& source_folder) {
    switch (op) {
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

// Where the failed call of a backup's copies lies: the copies flush and close what they copied
// and rename it into place, the source.txt write opens, writes, flushes, closes and renames,
// and the folder flushes at the end (after a close) change nothing that was made.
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

// The steps before a backup's first copy, in a write: the save folder is opened, the backup
// folder made and opened; the free space is asked for (the saves' sizes: a listing and their
// metadata); the new backup's name is probed, the backup made and opened, and the save folder
// listed. What cannot be asked for counts as room enough, and as a free name.
Expect write_preparation(FileOp op, std::size_t ordinal, const fs::path& folder) {
    const Expect cannot_read = message("Cannot read " + path_text(folder) + ": " + reason);
    const Expect cannot_create = message("Cannot create backup folder: " + reason);
    switch (op) {
        case FileOp::hold:
            return ordinal == 1 ? cannot_read : cannot_create;
        case FileOp::create_directory:
            return cannot_create;
        case FileOp::list:
            return ordinal == 3 ? cannot_read : harmless();
        case FileOp::metadata:
            return harmless();
        default:
            ADD_FAILURE() << "unexpected operation " << static_cast<int>(op) << " before a backup";
            return harmless();
    }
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
    // The phases follow the progress the write tells: the backup's first copy, the safe
    // write's first step.
    plan.phase("prepare");
    SafeWriteOptions options;
    options.progress = [&plan](float) { plan.phase("write"); };
    Result<WriteDone> done =
        write_with_backup(*doc, f.target, f.backups, c.allow_overwrite, options,
                          [&plan](const FileStep&) { plan.phase("backup"); });
    if (!done) return fail(done.error());
    return success();
}

// The safe write's steps: the temporary file is opened, written, flushed and closed, then
// opened and read back; the folder is looked at again, then the file renamed; the folder
// flush after the rename cannot undo it. Every failure removes the temporary file.
Expect write_step(const std::vector<FaultPlan::Call>& calls, std::size_t first,
                  const WriteFixture& f) {
    const FileOp op = calls.back().op;
    bool closed = false, renamed = false;
    for (std::size_t i = first; i + 1 < calls.size(); ++i) {
        closed = closed || calls[i].op == FileOp::close;
        renamed = renamed || calls[i].op == FileOp::rename;
    }
    const std::string temp = path_text(temp_path_for(f.target));
    const Expect temp_write = message("Writing temp file failed: " + reason, Temp::gone);
    switch (op) {
        case FileOp::metadata:  // the folder cannot be looked at: it may no longer be there
            return message(path_text(f.folder) + " changed while writing; nothing was written.",
                           Temp::gone);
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
    if (phase == "prepare") {
        Expect expect = write_preparation(calls.back().op, ordinal_in_phase(calls), f.folder);
        expect.in_backup = true;
        return expect;
    }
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
        if (expect->in_backup) {
            EXPECT_TRUE(backups_in(f.backups).empty()) << "a failed backup left its folder";
        }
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
        dir.write(restored.lexically_relative(dir.path()) / "SAVE4.INI", "upper case");
        dir.write(restored.lexically_relative(dir.path()) / "source.txt", path_text(folder));
        before = snapshot(folder);
        backup_before = snapshot(restored);
    }
    // The save folder after a complete restore.
    Snapshot after_restore() const {
        Snapshot expected = before;
        expected["Save1.ini"] = backup_before.at("Save1.ini");
        expected["Save3.ini"] = backup_before.at("Save3.ini");
        expected["SAVE4.INI"] = backup_before.at("SAVE4.INI");
        return expected;
    }
};

// A restore reads source.txt (a failure only falls back to the folder passed in, which is
// the same here), opens the target folder and the backup, lists the backup and looks at each
// save in it, makes and opens the backup folder and asks for the free space; then the
// before-restore backup (its name probed, made, opened, the target listed, then its copies);
// then each save is copied back (copy, flush, close), the folder looked at again, and the copy
// renamed; the last folder flush cannot undo anything.
Expect restore_preparation(FileOp op, std::size_t ordinal, const RestoreFixture& f) {
    const Expect cannot_create = message("Cannot create backup folder: " + reason);
    switch (op) {
        case FileOp::open:
        case FileOp::read:
            return harmless();  // source.txt: the fallback is the same folder
        case FileOp::hold:
            if (ordinal == 1) return message("Cannot read " + path_text(f.folder) + ": " + reason);
            return ordinal == 2 ? message(reason) : cannot_create;
        case FileOp::list:
            if (ordinal == 1) return message(reason);  // the backup itself
            if (ordinal == 4) return message("Cannot read " + path_text(f.folder) + ": " + reason);
            return harmless();  // the sizes of the saves backed up
        case FileOp::metadata:
            // One save of the backup cannot be looked at: it is not restored, and said so.
            if (ordinal <= 3) return message_around("Restored 2 of 3 files (", ": " + reason);
            return harmless();
        case FileOp::create_directory:
            return cannot_create;
        default:
            ADD_FAILURE() << "unexpected operation " << static_cast<int>(op) << " before a restore";
            return harmless();
    }
}

Expect expected_for_restore(const FaultPlan& plan, const RestoreFixture& f) {
    const auto calls = plan.until_fault();
    const std::string& phase = calls.back().phase;
    const FileOp op = calls.back().op;
    std::size_t first = calls.size() - 1;
    while (first > 0 && calls[first - 1].phase == phase) --first;
    if (phase == "prepare") {
        Expect expect = restore_preparation(op, ordinal_in_phase(calls), f);
        expect.in_backup = op == FileOp::create_directory || op == FileOp::hold;
        return expect;
    }
    if (phase == "before-restore") return backup_step(calls, first, f.folder);
    // The copies: phase "copy {k}".
    const std::size_t copy = std::stoul(phase.substr(5));
    bool renamed = false;
    for (std::size_t i = first; i + 1 < calls.size(); ++i) {
        renamed = renamed || calls[i].op == FileOp::rename;
    }
    if (op == FileOp::flush && renamed) return harmless();
    if (op == FileOp::metadata) {
        // The folder cannot be looked at: nothing more goes into it.
        const std::string changed =
            path_text(f.folder) + " changed while writing; nothing was written.";
        if (copy == 1) return message(changed);
        return message_around("Restored " + std::to_string(copy - 1) + " of 3 files (", changed);
    }
    // One save is not restored; the others are, and the result names them all.
    return message_around("Restored 2 of 3 files (", ": " + reason);
}

// A restore's outcome as one text: the message of one that failed, or the shortfall of one
// that could not bring back every save; empty for a complete restore.
std::string restore_outcome(const Result<RestoreResult>& result) {
    return result ? restore_shortfall(*result) : result.error();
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
            plan.phase("prepare");
            result = restore_backup(
                f.restored, f.backups, f.folder,
                [&plan](const FileStep&) { plan.phase("before-restore"); },
                [&plan](const FileStep& step) { plan.phase("copy " + std::to_string(step.file)); });
            fired = plan.fired();
            if (fired) expect = expected_for_restore(plan, f);
        }
        const Snapshot after = snapshot(f.folder);
        EXPECT_EQ(snapshot(f.restored), f.backup_before) << "the restored backup changed";
        expect_true_copies(f.backups, f.before, f.folder);

        if (!fired || expect->outcome_as_without_fault) {
            ASSERT_EQ(restore_outcome(result), "");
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

        const std::string outcome = restore_outcome(result);
        ASSERT_NE(outcome, "") << "a failed operation was reported as success";
        expect_message(outcome, *expect);
        if (expect->in_backup) {
            EXPECT_TRUE(backups_in(f.backups).empty()) << "a failed backup left its folder";
        }
        expect_no_temporary_file(f.folder);
        // Each save is whole: its old bytes or the backup's, never a mixture or a temporary
        // file; and whatever changed has its old bytes in a complete before-restore backup.
        bool changed = false;
        for (const auto& [name, bytes] : after) {
            const bool old_bytes = f.before.count(name) && f.before.at(name) == bytes;
            const bool restored_bytes = name != "source.txt" && f.backup_before.count(name) &&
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
