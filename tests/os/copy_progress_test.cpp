// A copy tells its progress as its bytes pass, a megabyte or so at a time, and says it is
// complete only once the copy is whole and on disk: a copy that fails never looks complete.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "os/files.h"
#include "os/held_folder.h"
#include "support/disk_fixtures.h"

#ifndef _WIN32
#include <sys/stat.h>

#include "support/small_disk.h"
#endif

namespace qm::test {
namespace {

using Told = std::vector<std::pair<std::uint64_t, std::uint64_t>>;

// Copies folder/from to folder/to through held folders, as backups and restores copy, the
// copy flushed to disk; what the copy told goes into `told`.
Result<os::CopySource> copy_telling(const fs::path& from, const fs::path& to, Told& told) {
    Result<os::HeldFolder> source = os::hold_folder(from.parent_path());
    Result<os::HeldFolder> target = os::hold_folder(to.parent_path());
    if (!source) return fail(source.error());
    if (!target) return fail(target.error());
    return os::copy_file_in(
        *source, from.filename(), true, *target, to.filename(), os::CopyMode::replace, true, {},
        [&told](std::uint64_t done, std::uint64_t size) { told.emplace_back(done, size); });
}

// Before the end, the bytes told grow, stay short of the size, and never leap more than about
// a step; `size` is the source's.
void expect_steps_short_of(const Told& steps, std::uint64_t size) {
    std::uint64_t before = 0;
    for (const auto& [done, told_size] : steps) {
        EXPECT_EQ(told_size, size);
        EXPECT_LT(done, size) << "an unfinished copy looked complete";
        EXPECT_GT(done, before) << "the bytes did not grow";
        EXPECT_LE(done - before, 2 * os::copy_step) << "a leap without progress";
        before = done;
    }
}

TEST(CopyProgress, TellsTheBytesAsTheyPassAndTheWholeAtTheEnd) {
    struct Case {
        const char* name;
        std::uint64_t size;
        std::size_t least_steps;  // told before the end
    };
    const Case cases[] = {
        {"empty", 0, 0},
        {"smaller than one step", 1000, 0},
        {"exactly two steps", 2 * os::copy_step, 1},
        {"five and a half steps", 5 * os::copy_step + os::copy_step / 2, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        std::string bytes(c.size, '\0');
        for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<char>(i * 7 % 251);
        write_bytes(dir / "from" / "Save1.ini", bytes);
        fs::create_directories(dir / "to");
        Told told;

        const Result<os::CopySource> copied =
            copy_telling(dir / "from" / "Save1.ini", dir / "to" / "copying.tmp", told);

        ASSERT_TRUE(copied.ok()) << copied.error();
        EXPECT_EQ(*copied, os::CopySource::copied);
        EXPECT_EQ(read_bytes(dir / "to" / "copying.tmp"), bytes);
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), std::make_pair(c.size, c.size)) << "the end is the whole";
        told.pop_back();
        EXPECT_GE(told.size(), c.least_steps);
        EXPECT_LE(told.size(), c.size / os::copy_step) << "more than a call per step";
        expect_steps_short_of(told, c.size);
    }
}

// The flush that would put the copy on disk fails: the copy fails, and the steps told before
// never reached the whole.
TEST(CopyProgress, AFailedFlushNeverLooksComplete) {
    TempDir dir;
    const std::string bytes(3 * os::copy_step, 's');
    write_bytes(dir / "Save1.ini", bytes);
    Told told;
    Result<os::CopySource> copied = fail("not run");
    {
        const FaultHook hook([](os::FileOp op) { return op == os::FileOp::flush ? EIO : 0; });
        copied = copy_telling(dir / "Save1.ini", dir / "copying.tmp", told);
    }
    ASSERT_FALSE(copied.ok());
    expect_os_message(copied.error(), "", EIO);
    EXPECT_FALSE(told.empty()) << "the bytes written were not told";
    expect_steps_short_of(told, bytes.size());
}

#ifndef _WIN32
// A real disk that fills part-way through the copy, and a FIFO that holds nothing to copy.
TEST(CopyProgress, ADiskThatFillsOrASourceWithNoDataTellsNoEnd) {
    SmallDisk disk(2 * os::copy_step);
    if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
    TempDir dir;
    const std::string bytes(4 * os::copy_step, 'd');
    write_bytes(dir / "Save1.ini", bytes);
    Told told;

    const Result<os::CopySource> copied =
        copy_telling(dir / "Save1.ini", disk / "copying.tmp", told);

    ASSERT_FALSE(copied.ok());
    EXPECT_EQ(copied.error(), os::error_reason(ENOSPC));
    expect_steps_short_of(told, bytes.size());

    ASSERT_EQ(::mkfifo((dir / "Save2.ini").c_str(), 0600), 0);
    told.clear();
    const Result<os::CopySource> fifo = copy_telling(dir / "Save2.ini", dir / "fifo.tmp", told);
    ASSERT_TRUE(fifo.ok()) << fifo.error();
    EXPECT_EQ(*fifo, os::CopySource::not_regular);
    EXPECT_TRUE(told.empty());
}
#endif

}  // namespace
}  // namespace qm::test
