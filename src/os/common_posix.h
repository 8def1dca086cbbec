#pragma once
// What the POSIX side's files share inside the OS layer: the path check, the refusal that asks
// the hook first, a descriptor that closes itself.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>

#include "core/result.h"
#include "os/common.h"
#include "os/errors.h"
#include "os/fault_hook.h"

namespace qm::os {

// The system would stop reading a path at a NUL character and act on a shorter one.
inline int bad_path(const std::filesystem::path& path) {
    return path.native().find('\0') == std::filesystem::path::string_type::npos ? 0 : EINVAL;
}

// The hook first, then the paths.
inline int refused(FileOp op, const std::filesystem::path& path,
                   const std::filesystem::path& other = {}) {
    if (const int code = injected_fault(op)) return code;
    if (const int code = bad_path(path)) return code;
    return bad_path(other);
}

inline Status failure(int code) {
    return fail(error_reason(code));
}

// A file time as nanoseconds since 1970-01-01 UTC, clamped to what 64 bits hold.
inline std::int64_t to_nanoseconds(const struct timespec& t) {
    constexpr std::int64_t per_second = 1'000'000'000;
    if (t.tv_sec > INT64_MAX / per_second - 1) return INT64_MAX;
    if (t.tv_sec < INT64_MIN / per_second + 1) return INT64_MIN;
    return static_cast<std::int64_t>(t.tv_sec) * per_second + t.tv_nsec;
}

inline bool is_directory_at(const std::filesystem::path& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Closes a descriptor once, whatever happens on the way out.
class Fd {
  public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    void reset(int fd) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }
    // Hands the descriptor over; this object no longer closes it.
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    // Closes now and reports the result.
    int close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? 0 : errno;
    }

  private:
    int fd_;
};

}  // namespace qm::os
