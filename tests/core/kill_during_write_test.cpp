// A writer killed at any moment leaves the target whole: the kill_writer program writes two
// large saves A and B over one target in turn, reporting each write that has landed, and is
// killed with SIGKILL after a random delay; the target must then hold the last reported
// save or the one being written after it, never a mix, and the next write must succeed
// over whatever temporary file the killed writer left behind.
//
// QUILLMERE_KILL_RUNS sets the number of kills (20 by default; ./fuzz.sh asks for 200),
// QUILLMERE_KILL_SEED the random seed (printed, so a failure can be repeated).
#ifdef QUILLMERE_KILL_WRITER  // the writer is built on POSIX systems only
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>

#include "core/safe_write.h"
#include "core/save_document.h"
#include "support/fixtures.h"

extern char** environ;

namespace qm {
namespace {

using namespace std::chrono;

constexpr std::size_t storage_entries = 125'000;  // 1.5 MB of record stream, 3 MB of hex

unsigned long env_number(const char* name, unsigned long fallback) {
    const char* text = std::getenv(name);
    return text && *text ? std::strtoul(text, nullptr, 10) : fallback;
}

std::string big_save(double slot_value) {
    test::SaveSpec shape;
    shape.storage = test::Records().repeat(slot_value, storage_entries);
    return test::save_text(shape);
}

// The writer, started with its stdout on a pipe and its stderr in a file.
class Writer {
  public:
    Writer(const std::filesystem::path& target, const std::filesystem::path& a,
           const std::filesystem::path& b, const std::filesystem::path& log) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        ready_fd_ = fds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
        std::string program = QUILLMERE_KILL_WRITER;
        std::string args[] = {target.native(), a.native(), b.native()};
        char* argv[] = {program.data(), args[0].data(), args[1].data(), args[2].data(), nullptr};
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv, environ) != 0) {
            pid_ = -1;
        }
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
    }
    ~Writer() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (ready_fd_ >= 0) ::close(ready_fd_);
    }
    Writer(const Writer&) = delete;
    Writer& operator=(const Writer&) = delete;

    bool started() const { return pid_ > 0; }
    // Waits for the next report ("R" once loaded, then "a" or "b" per landed write); 0 when
    // none came within a minute, which only a hung writer takes.
    char wait_report() const {
        pollfd fd{ready_fd_, POLLIN, 0};
        char c = 0;
        return ::poll(&fd, 1, 60'000) == 1 && ::read(ready_fd_, &c, 1) == 1 ? c : 0;
    }
    // SIGKILL, then the wait status. `reports` gets every report not read yet.
    int kill(std::string& reports) {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        char buffer[4096];
        for (ssize_t n; (n = ::read(ready_fd_, buffer, sizeof buffer)) > 0;)
            reports.append(buffer, n);
        return status;
    }

  private:
    pid_t pid_ = -1;
    int ready_fd_ = -1;
};

TEST(KillDuringWrite, TargetIsAlwaysWholeAOrWholeB) {
    const unsigned long runs = env_number("QUILLMERE_KILL_RUNS", 20);
    const unsigned long seed = env_number("QUILLMERE_KILL_SEED", std::random_device{}());
    std::printf("kills: %lu, seed: %lu\n", runs, seed);
    std::mt19937_64 random(seed);

    test::TempDir dir;
    const std::string a = big_save(0.0);
    const std::string b = big_save(321.0);
    ASSERT_GT(a.size(), 3'000'000u);
    ASSERT_EQ(a.size(), b.size());
    const auto a_path = dir.write("a.ini", a);
    const auto b_path = dir.write("b.ini", b);
    const auto target = dir.write("Save1.ini", a);
    const auto temp = temp_path_for(target);
    const auto log = dir.path() / "writer.log";

    // The next write after a kill: A again, as a real write with an override.
    SaveDocument to_a = test::parsed(b);
    set_override(to_a, "Storage", "1", *parsed_value(test::parsed(a), "Storage", "1"));
    ASSERT_EQ(render(to_a), a);

    // Kills land anywhere in the first three writes or so: one write's time, measured here.
    const auto started = steady_clock::now();
    ASSERT_TRUE(safe_write(to_a, target, true).ok());
    const auto write_time = duration_cast<microseconds>(steady_clock::now() - started);
    std::uniform_int_distribution<long> delay_us(0, 3 * write_time.count() + 1000);
    std::printf("one write: %ld us\n", static_cast<long>(write_time.count()));

    unsigned long saw_a = 0, saw_b = 0, stale_temp = 0, landed = 0;
    for (unsigned long run = 0; run < runs; ++run) {
        SCOPED_TRACE("kill " + std::to_string(run + 1) + ", seed " + std::to_string(seed));
        Writer writer(target, a_path, b_path, log);
        ASSERT_TRUE(writer.started());
        ASSERT_EQ(writer.wait_report(), 'R') << test::read_bytes(log);
        // The first kill comes only after a write has landed: proof that the writer writes.
        std::string reports;
        if (run == 0) {
            reports += writer.wait_report();
            ASSERT_EQ(reports, "b") << test::read_bytes(log);
        }
        std::this_thread::sleep_for(microseconds(delay_us(random)));
        const int status = writer.kill(reports);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "the writer stopped on its own: " << test::read_bytes(log);
        landed += reports.size();

        // The target starts as A and the writer writes B first: the last landed write, or
        // the one after it whose rename was done but not yet reported.
        const bool last_was_b = !reports.empty() && reports.back() == 'b';
        const std::string& last = last_was_b ? b : a;
        const std::string& next = last_was_b ? a : b;
        const std::string now = test::read_bytes(target);
        ASSERT_TRUE(now == last || now == next)
            << "the target holds " << now.size() << " bytes that are neither A nor B";
        (now == a ? saw_a : saw_b) += 1;
        if (std::filesystem::exists(temp)) ++stale_temp;

        ASSERT_TRUE(safe_write(to_a, target, true).ok()) << "the write after a kill failed";
        ASSERT_EQ(test::read_bytes(target), a);
        ASSERT_FALSE(std::filesystem::exists(temp));
    }
    std::printf(
        "%lu writes landed; target held A %lu times, B %lu times; a stale temporary "
        "file %lu times\n",
        landed, saw_a, saw_b, stale_temp);
    if (runs > 0) {
        EXPECT_GT(landed, 0u);
    }
}

}  // namespace
}  // namespace qm
#endif
