#pragma once
// Runs a piece of a test in a forked child (POSIX): a hang is cut off by a generous timeout
// instead of stopping the whole test program, running out of memory can be made real with
// an address-space limit, and the child can drop to an unprivileged user. The child reports
// one text through a pipe; gtest assertions belong in the parent.
#ifndef _WIN32
#include <sys/types.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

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

// True when memory limits work here: not under AddressSanitizer, which reserves far more
// address space than any limit would allow.
bool memory_limits_work();

// The unprivileged user `nobody`, or nothing when there is none.
struct UnprivilegedUser {
    uid_t user;
    gid_t group;
};
std::optional<UnprivilegedUser> nobody();

}  // namespace qm::test
#endif
