/*
 * Tests safe_write, which turns a SaveDocument into bytes in a temporary file beside the target,
 * reads that file back and checks it against the document, and only then renames it over the
 * target. edited_document builds a document on disk with two overrides. Each test takes a Snapshot
 * of the target, or reads its bytes, before and after the write. A FaultHook is called on each
 * file operation (read, write, flush, close, rename) and returns an error code to inject, or runs
 * a side effect such as rewriting a file. The progress tests log callbacks between those
 * operations to check the order of steps.
 */
#include "core/safe_write.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <vector>

#include "core/paths.h"
#include "os/fault_hook.h"
#include "support/disk_fixtures.h"

namespace qm::test {
namespace {

using os::FileOp;

// CR LF lines, a comment, and a last line without a terminator.
const std::string sample_save =
    "; Dark Deity save\r\n"
    "[Game Data]\r\n"
    "0=\"0A0B\"\r\n"
    "1=\"FFFF\"\r\n"
    "[Characters]\r\n"
    "0=\"00FF\"\r\n"
    "[Storage]\r\n"
    "0=\"1234\"";

// Writes Source.ini and loads it from disk. One override is in [Game Data] and one in [Storage],
// so the expected bytes show both changed lines and an untouched line between them. Throws because
// ASSERT cannot return a document; later checks require Source.ini itself to stay unchanged.
SaveDocument edited_document(const TempDir& folder) {
    write_bytes(folder / "Source.ini", sample_save);
    Result<SaveDocument> doc = load_save_document(folder / "Source.ini");
    if (!doc) throw std::runtime_error(doc.error());
    set_override(*doc, "Game Data", "0", "C0FFEE");
    set_override(*doc, "Storage", "0", "ABCDEF");
    return std::move(*doc);
}

// What is at a path: nothing, a file's bytes, or a folder's entry names.
struct Snapshot {
    // The kind stays absent for anything that is neither a folder nor a regular file, as well as
    // for a missing path.
    enum class Kind { absent, file, folder } kind = Kind::absent;
    std::string bytes;
    std::set<std::string> entries;
    bool operator==(const Snapshot&) const = default;
    // Lets googletest print a Snapshot in failure messages; for a folder only the number of
    // entries is shown.
    friend void PrintTo(const Snapshot& shot, std::ostream* out) {
        const char* kinds[] = {"absent", "file", "folder"};
        *out << kinds[static_cast<int>(shot.kind)] << " '" << shot.bytes << "' entries "
             << shot.entries.size();
    }
};

Snapshot snapshot(const fs::path& path) {
    Snapshot shot;
    if (fs::is_directory(path)) {
        shot.kind = Snapshot::Kind::folder;
        for (const auto& entry : fs::directory_iterator(path)) {
            shot.entries.insert(entry.path().filename().string());
        }
    } else if (fs::is_regular_file(path)) {
        shot.kind = Snapshot::Kind::file;
        shot.bytes = read_bytes(path);
    }
    return shot;
}

TEST(SafeWrite, WritesTheRenderedBytesAndLeavesNoTemporaryFile) {
    TempDir folder;
    const SaveDocument doc = edited_document(folder);
    const fs::path target = folder / "Save3.ini";

    const Status written = safe_write(doc, target, false);

    ASSERT_TRUE(written.ok()) << written.error();
    const std::string expected =
        "; Dark Deity save\r\n[Game Data]\r\n0=\"C0FFEE\"\r\n1=\"FFFF\"\r\n"
        "[Characters]\r\n0=\"00FF\"\r\n[Storage]\r\n0=\"ABCDEF\"";
    EXPECT_EQ(render(doc), expected);
    EXPECT_EQ(read_bytes(target), expected);
    // The temporary path is the target's name with ".tmp" added, in the same folder.
    EXPECT_EQ(temp_path_for(target), folder / "Save3.ini.tmp");
    EXPECT_FALSE(fs::exists(folder / "Save3.ini.tmp"));
    EXPECT_EQ(read_bytes(folder / "Source.ini"), sample_save);
}

// The stale temporary file is longer than the rendered save, so any leftover tail would show up in
// the target bytes compared below.
TEST(SafeWrite, ReplacesTheTargetAndAStaleTemporaryFileWhenAllowed) {
    TempDir folder;
    const SaveDocument doc = edited_document(folder);
    const fs::path target = folder / "Save3.ini";
    write_bytes(target, "old save");
    write_bytes(temp_path_for(target), "left over from an earlier failure, longer than the save");

    const Status written = safe_write(doc, target, true);

    ASSERT_TRUE(written.ok()) << written.error();
    EXPECT_EQ(read_bytes(target), render(doc));
    EXPECT_FALSE(fs::exists(temp_path_for(target)));
}

// Makes the fault hook for a target (some hooks act on the target itself).
using HookFor = std::function<std::function<int(FileOp)>(const fs::path& target)>;

// What must be at the temporary path after a failed write.
enum class TempAfter { absent, file, folder };

// One failure scenario, run by EveryFailureLeavesTheTargetAsItWas against a fresh folder.
struct FailureCase {
    const char* name;
    // Prepares the folder and returns the target.
    std::function<fs::path(const TempDir&)> setup;
    bool allow_overwrite;
    // The message: exact when code is 0, else prefix + the reason for that POSIX code.
    std::function<std::string(const fs::path& target)> prefix;
    int code;
    TempAfter temp_after;
    // nullptr means no hook; the test then builds the FaultHook from an empty function.
    HookFor hook = nullptr;
    // Adds a [Storage] key 7 override that the file does not have, so the read-back check cannot
    // match.
    bool override_missing_from_file = false;
    std::optional<std::string> target_after = std::nullopt;  // else: unchanged
};

fs::path existing_save(const TempDir& folder) {
    write_bytes(folder / "Save3.ini", "old save\r\n");
    return folder / "Save3.ini";
}

// The inner function's result is the error injected for that operation, and 0 lets it proceed. For
// example, fail_on(FileOp::write, ENOSPC) fails every write with ENOSPC and leaves other
// operations alone.
HookFor fail_on(FileOp op, int code) {
    return [op, code](const fs::path&) -> std::function<int(FileOp)> {
        return [op, code](FileOp seen) { return seen == op ? code : 0; };
    };
}

const std::string no_match = "Read-back check did not match; nothing written.";

std::vector<FailureCase> failure_cases() {
    // Wraps a fixed message as a prefix function that ignores the target.
    const auto text = [](std::string value) { return [value](const fs::path&) { return value; }; };
    std::vector<FailureCase> cases;
    cases.push_back({"existing target, no overwrite", existing_save, false,
                     [](const fs::path& t) { return path_text(t) + " already exists"; }, 0,
                     TempAfter::absent});
    // The rename onto a folder fails with EISDIR, and the folder keeps its entry inside.txt
    // because the snapshot compares entry names.
    cases.push_back({"target is a folder",
                     [](const TempDir& f) {
                         write_bytes(f / "Save3.ini" / "inside.txt", "kept");
                         return f / "Save3.ini";
                     },
                     true, text("Renaming temp file failed: "), EISDIR, TempAfter::absent});
    // The write fails with EISDIR, and a folder already at the temporary path is left in place
    // rather than removed.
    cases.push_back({"temporary path is a folder",
                     [](const TempDir& f) {
                         fs::create_directory(f / "Save3.ini.tmp");
                         return existing_save(f);
                     },
                     true, text("Writing temp file failed: "), EISDIR, TempAfter::folder});
    // The missing parent gives ENOENT, and the test later checks that the folder named "missing"
    // was not created.
    cases.push_back({"target folder missing",
                     [](const TempDir& f) { return f / "missing" / "Save3.ini"; }, false,
                     text("Writing temp file failed: "), ENOENT, TempAfter::absent});
    cases.push_back({"override the file lacks", existing_save, true, text(no_match), 0,
                     TempAfter::absent, nullptr, true});
    // ".." and an empty file name are refused with "bad file name" even when overwriting is
    // allowed.
    cases.push_back({"file name is ..",
                     [](const TempDir& f) {
                         fs::create_directory(f / "sub");
                         return f / "sub" / "..";
                     },
                     true, text("bad file name"), 0, TempAfter::absent});
    cases.push_back({"file name missing", [](const TempDir& f) { return f / "sub" / ""; }, false,
                     text("bad file name"), 0, TempAfter::absent});
    // A temporary file that could not be written whole is removed: on a full disk it would
    // hold the space the player needs.
    cases.push_back({"write fails", existing_save, true, text("Writing temp file failed: "), ENOSPC,
                     TempAfter::absent, fail_on(FileOp::write, ENOSPC)});
    cases.push_back({"flush fails", existing_save, true, text("Writing temp file failed: "), EIO,
                     TempAfter::absent, fail_on(FileOp::flush, EIO)});
    cases.push_back({"close fails", existing_save, true, text("Writing temp file failed: "), EIO,
                     TempAfter::absent, fail_on(FileOp::close, EIO)});
    // The message names the temporary file that could not be read, not the target.
    cases.push_back({"read-back cannot read", existing_save, true,
                     [](const fs::path& t) {
                         return "Read-back check failed: Cannot read " +
                                path_text(temp_path_for(t)) + ": ";
                     },
                     EIO, TempAfter::absent, fail_on(FileOp::read, EIO)});
    // What is read back is not what was written: the check reads the file itself.
    const auto temp_becomes = [](std::string bytes) -> HookFor {
        return [bytes](const fs::path& target) -> std::function<int(FileOp)> {
            return [bytes, target](FileOp op) {
                if (op == FileOp::read) write_bytes(temp_path_for(target), bytes);
                return 0;
            };
        };
    };
    // The same bytes as the expected rendering in WritesTheRenderedBytesAndLeavesNoTemporaryFile.
    const std::string written =
        "; Dark Deity save\r\n[Game Data]\r\n0=\"C0FFEE\"\r\n1=\"FFFF\"\r\n"
        "[Characters]\r\n0=\"00FF\"\r\n[Storage]\r\n0=\"ABCDEF\"";
    std::string untouched_line_changed = written;
    untouched_line_changed.replace(untouched_line_changed.find("FFFF"), 4, "FFFE");
    cases.push_back({"read back: an untouched line differs", existing_save, true, text(no_match), 0,
                     TempAfter::absent, temp_becomes(untouched_line_changed)});
    cases.push_back({"read back: an override differs only in letter case", existing_save, true,
                     text(no_match), 0, TempAfter::absent,
                     temp_becomes(written.substr(0, written.find("C0FFEE")) + "c0ffee" +
                                  written.substr(written.find("C0FFEE") + 6))});
    // The rendering with two extra bytes after its end must also mismatch.
    cases.push_back({"read back: cut short", existing_save, true, text(no_match), 0,
                     TempAfter::absent, temp_becomes(written + "\r\n")});
    // When the read-back bytes are cut before [Storage], the parse error is reported instead of
    // the plain mismatch message.
    cases.push_back({"read back: a section is gone", existing_save, true,
                     text("Read-back check failed: Not a valid Dark Deity save (missing "
                          "[Storage] section)"),
                     0, TempAfter::absent,
                     temp_becomes(written.substr(0, written.find("[Storage]")))});
    cases.push_back({"rename fails", existing_save, true, text("Renaming temp file failed: "),
                     EACCES, TempAfter::absent, fail_on(FileOp::rename, EACCES)});
    // The target does not exist at setup; the hook creates it at the rename. With overwriting off,
    // the write must refuse and the file that appeared keeps its bytes.
    cases.push_back(
        {"file appears before the rename", [](const TempDir& f) { return f / "Save3.ini"; }, false,
         [](const fs::path& t) { return path_text(t) + " already exists"; }, 0, TempAfter::absent,
         [](const fs::path& target) -> std::function<int(FileOp)> {
             return [target](FileOp op) {
                 if (op == FileOp::rename) write_bytes(target, "the game's own");
                 return 0;
             };
         },
         false, std::string("the game's own")});
#ifndef _WIN32
    // A stale temporary file sharing the target's data must not be written through.
    cases.push_back({"stale temporary file linked to the target",
                     [](const TempDir& f) {
                         // With the hard link, the temporary path and the target share one file's
                         // data. The missing override makes the check fail, so the target must
                         // still read "old save\r\n" afterwards; that would not hold if the write
                         // had gone into the shared data.
                         const fs::path target = existing_save(f);
                         fs::create_hard_link(target, temp_path_for(target));
                         return target;
                     },
                     true, text(no_match), 0, TempAfter::absent, nullptr, true});
#endif
    return cases;
}

// Each case gets its own folder and document. The hook lives only for the safe_write call, so the
// snapshots and reads that follow are not hooked.
TEST(SafeWrite, EveryFailureLeavesTheTargetAsItWas) {
    for (const FailureCase& c : failure_cases()) {
        SCOPED_TRACE(c.name);
        TempDir folder;
        SaveDocument doc = edited_document(folder);
        // Added before setup, so the document lacks a key in the file that setup writes.
        if (c.override_missing_from_file) set_override(doc, "Storage", "7", "AA");
        const fs::path target = c.setup(folder);
        const fs::path temp = temp_path_for(target);
        const Snapshot before = snapshot(target);
        Status written = success();
        {
            FaultHook hook(c.hook ? c.hook(target) : std::function<int(FileOp)>());
            written = safe_write(doc, target, c.allow_overwrite);
        }

        ASSERT_FALSE(written.ok());
        // Code 0 means the whole message is known. Otherwise expect_os_message checks the prefix
        // followed by the reason for that POSIX code.
        if (c.code == 0) {
            EXPECT_EQ(written.error(), c.prefix(target));
        } else {
            expect_os_message(written.error(), c.prefix(target), c.code);
        }
        if (c.target_after) {
            EXPECT_EQ(read_bytes(target), c.target_after);
        } else {
            EXPECT_EQ(snapshot(target), before);
        }
        switch (c.temp_after) {
            case TempAfter::absent:
                EXPECT_FALSE(fs::exists(temp));
                break;
            case TempAfter::file:
                EXPECT_TRUE(fs::is_regular_file(temp));
                break;
            case TempAfter::folder:
                EXPECT_TRUE(fs::is_directory(temp));
                break;
        }
        EXPECT_EQ(read_bytes(folder / "Source.ini"), sample_save);
        // No failure may create the missing parent folder.
        EXPECT_FALSE(fs::exists(folder / "missing"));
    }
}

TEST(SafeWrite, FlushesOnlyWhenAsked) {
    for (const bool flush : {true, false}) {
        TempDir folder;
        const SaveDocument doc = edited_document(folder);
        int flushes = 0;
        {
            FaultHook hook([&](FileOp op) {
                flushes += op == FileOp::flush;
                return 0;
            });
            // The fourth argument's first field turns flushing on or off; the target is new, so
            // overwriting is not needed.
            ASSERT_TRUE(safe_write(doc, folder / "Save1.ini", false, {flush}).ok());
        }
        // The temporary file, then the folder after the rename.
        EXPECT_EQ(flushes, flush ? 2 : 0);
        EXPECT_EQ(read_bytes(folder / "Save1.ini"), render(doc));
    }
}

// Progress is told as each step begins, rising from 0 and below 1: before the temporary file
// is written, before it is read back, before the rename. A write refused at once tells none.
TEST(SafeWrite, TellsItsProgressAsEachStepBegins) {
    // Fresh folder: the write below creates Save3.ini, and the second write at the end is refused
    // because that file now exists.
    TempDir folder;
    const SaveDocument doc = edited_document(folder);
    std::vector<std::string> events;
    std::vector<float> told;
    // Flushing is off; the callback logs each value and marks its place among the file events.
    const SafeWriteOptions options{false, [&](float done) {
                                       told.push_back(done);
                                       events.push_back("progress");
                                   }};
    {
        FaultHook hook([&](FileOp op) {
            if (op == FileOp::write) events.push_back("write");
            if (op == FileOp::read) events.push_back("read");
            if (op == FileOp::rename) events.push_back("rename");
            return 0;
        });
        ASSERT_TRUE(safe_write(doc, folder / "Save3.ini", false, options).ok());
    }
    // Before the first write, the lock is told too; one report may be followed by several
    // writes or reads.
    events.erase(std::unique(events.begin(), events.end()), events.end());
    EXPECT_EQ(events, (std::vector<std::string>{"progress", "write", "progress", "read", "progress",
                                                "rename"}));
    // Four reports: the lock, the temporary file, the read-back and the rename.
    ASSERT_EQ(told.size(), 4u);
    EXPECT_EQ(told.front(), 0.0f);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.back(), 1.0f);

    told.clear();
    // Refused because the target exists and overwriting is off, before any step begins, so no
    // progress is reported.
    EXPECT_FALSE(safe_write(doc, folder / "Save3.ini", false, options).ok());  // it exists
    EXPECT_TRUE(told.empty());
}

// A save of several megabytes: progress also moves while the temporary file is written and
// while it is read back (a report per megabyte), not only as the steps begin.
TEST(SafeWrite, TellsItsProgressAsTheBytesPass) {
    TempDir folder;
    SaveDocument doc = edited_document(folder);
    // 6u << 20 is 6,291,456 bytes, so at one report per megabyte there are at least five reports
    // while writing and five while reading.
    set_override(doc, "Storage", "0", std::string(6u << 20, 'A'));
    std::vector<std::string> events;
    std::vector<float> told;
    const SafeWriteOptions options{false, [&](float done) {
                                       told.push_back(done);
                                       events.push_back("progress");
                                   }};
    {
        FaultHook hook([&](FileOp op) {
            if (op == FileOp::read) events.push_back("read");
            return 0;
        });
        ASSERT_TRUE(safe_write(doc, folder / "Save3.ini", false, options).ok());
    }
    // Splits the log at the first read, which comes after the read-back step's own report.
    const auto read_at = std::find(events.begin(), events.end(), "read");
    const auto before_read = std::count(events.begin(), read_at, "progress");
    const auto after_read = std::count(read_at, events.end(), "progress");
    // Lock, temporary file and read-back told as they begin, then at least five megabytes of
    // the writing; the rename after at least five of the reading.
    EXPECT_GE(before_read, 3 + 5);
    EXPECT_GE(after_read, 5 + 1);
    EXPECT_TRUE(std::is_sorted(told.begin(), told.end()));
    EXPECT_LT(told.back(), 1.0f);
    EXPECT_EQ(read_bytes(folder / "Save3.ini"), render(doc));
}

}  // namespace
}  // namespace qm::test
