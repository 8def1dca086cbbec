#pragma once
// The system's error codes as messages carry them: {reason}, as made by error_reason().
#include <string>

namespace qm::os {

// "{system message, trailing white space removed} (os error {code})".
std::string error_reason(int code);
// What kind of trouble a system error code stands for, so the advice after a message can
// fit it.
enum class ErrorKind {
    other,
    permission,  // the user may not do this there (POSIX permissions)
    held,        // another program holds or locks the file (the game, cloud sync, antivirus)
    disk_full,
    read_only  // a read-only file system or a write-protected medium
};
ErrorKind error_kind(int code);
// The reason for a file that is not there (ENOENT, ERROR_FILE_NOT_FOUND).
std::string not_found_reason();

}  // namespace qm::os
