// POSIX: xdg-open, started with no shell in between and nothing left to reap.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>

#include "os/common_posix.h"
#include "os/open_folder.h"

namespace qm::os {
namespace {

// The first executable called `name` in the search path, ignoring empty (current folder)
// entries.
std::optional<std::string> find_in_search_path(const std::string& name) {
    const char* env = std::getenv("PATH");
    const std::string search = env ? env : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= search.size()) {
        std::size_t end = search.find(':', start);
        if (end == std::string::npos) end = search.size();
        const std::string dir = search.substr(start, end - start);
        if (!dir.empty() && dir.front() == '/') {
            const std::string candidate = dir + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0 && !is_directory_at(candidate)) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return std::nullopt;
}

// Starts xdg-open on one argument, with no shell in between and nothing left for us to reap.
// With `wait_for_outcome` it says whether xdg-open managed: true when it ended well or still
// runs after a while (it started a program of its own); without, true once it is started.
bool start_opener(std::string argument, bool wait_for_outcome) {
    const std::optional<std::string> program = find_in_search_path("xdg-open");
    if (!program) return false;
    // Everything the children need is prepared here: after fork only async-signal-safe
    // calls are allowed.
    char name[] = "xdg-open";
    char* argv[] = {name, argument.data(), nullptr};
    int answer[2] = {-1, -1};
    if (::pipe2(answer, O_CLOEXEC) != 0) return false;
    const int null_fd = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    // The first child exits at once and is reaped here, so its child, the watcher, is adopted
    // by init and never becomes our zombie. The watcher starts xdg-open and reports through
    // the pipe how it ended; xdg-open may also stay with the program it started.
    const pid_t first = ::fork();
    if (first == 0) {
        if (::fork() == 0) {
            ::setsid();
            // The program's stop signals are blocked for its own thread to take them
            // (os/stop.h); what it starts gets them as usual.
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            const pid_t opener = ::fork();
            if (opener == 0) {
                if (null_fd >= 0) {
                    ::dup2(null_fd, 0);
                    ::dup2(null_fd, 1);
                    ::dup2(null_fd, 2);
                }
                ::execv(program->c_str(), argv);
                ::_exit(127);
            }
            int status = 1;
            if (opener > 0) {
                while (::waitpid(opener, &status, 0) < 0 && errno == EINTR) {
                }
            }
            const char ended = (WIFEXITED(status) && WEXITSTATUS(status) == 0) ? '0' : '1';
            (void)!::write(answer[1], &ended, 1);
            ::_exit(0);
        }
        ::_exit(0);
    }
    ::close(answer[1]);
    if (null_fd >= 0) ::close(null_fd);
    if (first > 0) {
        while (::waitpid(first, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    if (!wait_for_outcome) {
        ::close(answer[0]);
        return first > 0;
    }
    // xdg-open ends at once when it hands the target to a running program, or when it finds
    // none; one still running after this long has started a program of its own.
    constexpr int wait_ms = 2000;
    pollfd ready{answer[0], POLLIN, 0};
    int polled = 0;
    while ((polled = ::poll(&ready, 1, first > 0 ? wait_ms : 0)) < 0 && errno == EINTR) {
    }
    char ended = '1';
    const bool started =
        first > 0 && (polled == 0 || (::read(answer[0], &ended, 1) == 1 && ended == '0'));
    ::close(answer[0]);
    return started;
}

}  // namespace

bool open_in_file_browser(const std::filesystem::path& folder) {
    if (bad_path(folder)) return false;
    return start_opener(absolute_or_given(folder).native(), true);
}

bool open_link(std::string_view link) {
    if (!is_plain_link(link)) return false;
    return start_opener(std::string(link), false);
}

}  // namespace qm::os
