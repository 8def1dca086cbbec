// POSIX: errno values and strerror's text.
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/common.h"
#include "os/errors.h"

namespace qm::os {

// Takes strerror's text; reason_text cuts its trailing white space and appends the code.
std::string error_reason(int code) {
    std::string text = std::strerror(code);
    return reason_text(std::move(text), code);
}

// ENOSPC and EDQUOT both count as a full disk, so a quota that runs out gets the same advice.
ErrorKind error_kind(int code) {
    switch (code) {
        case EACCES:
        case EPERM:
            return ErrorKind::permission;
        case EBUSY:
        case ETXTBSY:
            return ErrorKind::held;
        case ENOSPC:
        case EDQUOT:
            return ErrorKind::disk_full;
        case EROFS:
            return ErrorKind::read_only;
        default:
            return ErrorKind::other;
    }
}

// The same shape as every other reason, built from ENOENT.
std::string not_found_reason() {
    return error_reason(ENOENT);
}

}  // namespace qm::os
