// POSIX: errno values and strerror's text.
#include <cerrno>
#include <cstring>
#include <utility>

#include "os/common.h"
#include "os/errors.h"

namespace qm::os {

std::string error_reason(int code) {
    std::string text = std::strerror(code);
    return reason_text(std::move(text), code);
}

bool is_access_or_sharing_error(int code) {
    return code == EACCES || code == EPERM || code == EBUSY || code == ETXTBSY;
}

std::string not_found_reason() {
    return error_reason(ENOENT);
}

}  // namespace qm::os
