/*
 * Runs test code in forked children and drives spawned programs through pipes, on POSIX systems
 * only. run_in_child forks, and the child may cap its address space and switch group and user
 * before running the body and writing its string to a pipe. The parent reads until end of file or
 * a deadline, then reaps the child and records how it ended. Spawned starts a program with
 * standard input and output on pipes for sending bytes and reading answers with timeouts, and
 * kills and reaps it on destruction if it still runs.
 */
#ifndef _WIN32
#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <thread>

// The parent's environment, handed unchanged to posix_spawn.
extern char** environ;

namespace qm::test {
namespace {

// The child's present address space, in bytes.
std::size_t address_space_in_use() {
    std::ifstream statm("/proc/self/statm");
    std::size_t pages = 0;
    statm >> pages;
    return pages * static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

[[noreturn]] void child_main(int report_fd, const std::function<std::string()>& body,
                             const ChildOptions& options) {
    if (options.memory_headroom) {
        // The cap is what the child already maps plus the headroom. For example, with 4096-byte
        // pages, 10,000 pages in use and 64 MiB of headroom give 40,960,000 + 67,108,864 bytes.
        const rlim_t limit = address_space_in_use() + *options.memory_headroom;
        const rlimit rl{limit, limit};
        if (::setrlimit(RLIMIT_AS, &rl) != 0) ::_exit(3);
    }
    // The group is changed before the user, since a process that has given up root can no longer
    // change its group. Each failing step exits with its own code.
    if (options.group && ::setgid(*options.group) != 0) ::_exit(4);
    if (options.user && ::setuid(*options.user) != 0) ::_exit(5);
    const std::string report = body();
    const char* data = report.data();
    std::size_t left = report.size();
    while (left > 0) {
        const ssize_t n = ::write(report_fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) ::_exit(6);
        data += n;
        left -= static_cast<std::size_t>(n);
    }
    ::_exit(0);  // no destructors, no gtest teardown: those belong to the parent
}

}  // namespace

std::string ChildOutcome::describe() const {
    if (finished) return report;
    if (timed_out) return "the child hung (no answer within the timeout)";
    if (signal != 0) return "the child died of signal " + std::to_string(signal);
    return "the child ended without a report";
}

ChildOutcome run_in_child(const std::function<std::string()>& body, ChildOptions options) {
    ChildOutcome outcome;
    int fds[2];
    // With no pipe or no child, every flag stays false, and describe() says the child ended
    // without a report.
    if (::pipe(fds) != 0) return outcome;
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        child_main(fds[1], body, options);
    }
    ::close(fds[1]);
    if (pid < 0) {
        ::close(fds[0]);
        return outcome;
    }
    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            outcome.timed_out = true;
            ::kill(pid, SIGKILL);
            break;
        }
        pollfd fd{fds[0], POLLIN, 0};
        const int ready = ::poll(&fd, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR) continue;
        // A poll that timed out goes round again, and the deadline check above then ends the loop.
        if (ready <= 0) continue;
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the child closed its end: it has ended
        outcome.report.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    int status = 0;
    // The child is reaped even after a SIGKILL, so no zombie is left. A timeout still takes
    // precedence over the signal recorded here when describe() reports the outcome.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFSIGNALED(status)) outcome.signal = WTERMSIG(status);
    outcome.finished = !outcome.timed_out && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return outcome;
}

// Address and thread sanitizers reserve large ranges of address space, so an RLIMIT_AS cap would
// break them rather than the code under test.
bool memory_limits_work() {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    return false;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    return false;
#else
    return true;
#endif
#else
    return true;
#endif
}

std::optional<UnprivilegedUser> nobody() {
    const passwd* entry = ::getpwnam("nobody");
    // A nobody mapped to uid 0 would drop no privilege, so it counts as absent.
    if (entry == nullptr || entry->pw_uid == 0) return std::nullopt;
    return UnprivilegedUser{entry->pw_uid, entry->pw_gid};
}

Spawned::Spawned(const std::vector<std::string>& argv, const std::filesystem::path& error_log) {
    int in[2], out[2];
    // O_CLOEXEC keeps the pipe ends out of the spawned program. dup2 gives it standard input and
    // output without that flag, so only those reach it, and closing input_ later gives it end of
    // file.
    if (::pipe2(in, O_CLOEXEC) != 0) return;
    if (::pipe2(out, O_CLOEXEC) != 0) {
        ::close(in[0]);
        ::close(in[1]);
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    if (!error_log.empty()) {
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, error_log.c_str(),
                                         O_WRONLY | O_CREAT | O_TRUNC, 0644);
    }
    std::vector<std::string> args = argv;
    std::vector<char*> pointers;
    for (std::string& arg : args) pointers.push_back(arg.data());
    pointers.push_back(nullptr);
    // posix_spawn does not search PATH, so argv[0] must be a path to the program.
    if (::posix_spawn(&pid_, pointers[0], &actions, nullptr, pointers.data(), environ) != 0) {
        pid_ = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(in[0]);
    ::close(out[1]);
    // With the child's ends closed here, reads on output_ end once the program exits, even when
    // spawning failed.
    input_ = in[1];
    output_ = out[0];
}

Spawned::~Spawned() {
    if (pid_ > 0) {
        std::string ignored;
        kill(ignored);
    }
    if (input_ >= 0) ::close(input_);
    if (output_ >= 0) ::close(output_);
}

char Spawned::read_byte(std::chrono::seconds timeout) {
    pollfd fd{output_, POLLIN, 0};
    char c = 0;
    const int wait_ms = static_cast<int>(std::chrono::milliseconds(timeout).count());
    // Returns 0 when no byte arrives in time or the output has ended.
    return ::poll(&fd, 1, wait_ms) == 1 && ::read(output_, &c, 1) == 1 ? c : 0;
}

std::string Spawned::read_rest(std::chrono::seconds timeout) {
    std::string text;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[4096];
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd fd{output_, POLLIN, 0};
        if (::poll(&fd, 1, static_cast<int>(left.count())) != 1) continue;
        const ssize_t n = ::read(output_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
    }
    return text;
}

void Spawned::send(char c) {
    (void)!::write(input_, &c, 1);
}

void Spawned::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

int Spawned::kill(std::string& unread) {
    ::kill(pid_, SIGKILL);
    const int status = wait();
    char buffer[4096];
    // Once the child is reaped its output reaches end of file, so this loop drains what it wrote
    // and then stops.
    for (ssize_t n; (n = ::read(output_, buffer, sizeof buffer)) > 0;) {
        unread.append(buffer, static_cast<std::size_t>(n));
    }
    return status;
}

void Spawned::signal(int number) {
    ::kill(pid_, number);
}

int Spawned::wait() {
    int status = 0;
    while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
    }
    // Cleared so the destructor neither kills nor waits for an already reaped process. The raw
    // status is left for the caller to decode.
    pid_ = -1;
    return status;
}

}  // namespace qm::test
#endif
