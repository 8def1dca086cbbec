#pragma once
// Runs a piece of a test in a forked child (POSIX): a hang is cut off by a generous timeout
// instead of stopping the whole test program, running out of memory can be made real with
// an address-space limit, and the child can drop to an unprivileged user. The child reports
// one text through a pipe; gtest assertions belong in the parent.
#ifndef _WIN32
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm::test {

struct ChildOptions {
    // Only hangs reach it: what runs in a child takes milliseconds.
    std::chrono::seconds timeout{60};
    // Address space the child may add to what it has when it starts (none: no limit).
    std::optional<std::size_t> memory_headroom;
    // The user and group the child runs as (none: as the parent).
    std::optional<uid_t> user;
    std::optional<gid_t> group;
};

// What became of the child: its report when it finished, else how it ended.
struct ChildOutcome {
    std::string report;
    bool finished = false;  // it returned from `body`
    bool timed_out = false;
    int signal = 0;  // the signal that ended it, if one did
    // The report, or a description of how the child ended without one.
    std::string describe() const;
};

ChildOutcome run_in_child(const std::function<std::string()>& body, ChildOptions options = {});

// True when memory limits work here: not under AddressSanitizer or ThreadSanitizer, which
// reserve far more address space than any limit would allow.
bool memory_limits_work();

// The unprivileged user `nobody`, or nothing when there is none.
struct UnprivilegedUser {
    uid_t user;
    gid_t group;
};
std::optional<UnprivilegedUser> nobody();

// A program started with its standard input and output on pipes, its standard error in a
// file (or inherited). Dropping it kills the program if it still runs.
class Spawned {
  public:
    explicit Spawned(const std::vector<std::string>& argv,
                     const std::filesystem::path& error_log = {});
    ~Spawned();
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

    bool started() const { return pid_ > 0; }
    // The next byte it writes; 0 when its output ended or nothing came within the timeout,
    // which only a hung program takes.
    char read_byte(std::chrono::seconds timeout = std::chrono::seconds(60));
    // Everything it writes until its output ends; nothing more after the timeout.
    std::string read_rest(std::chrono::seconds timeout = std::chrono::seconds(60));
    void send(char c);
    void close_input();
    // SIGKILL; the wait status. Output not read yet is appended to `unread`.
    int kill(std::string& unread);
    // Sends a signal and leaves it running.
    void signal(int number);
    // Waits for it to end; the wait status.
    int wait();

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
};

}  // namespace qm::test
#endif
