#pragma once
// The system's error codes as messages carry them: {reason}, as made by error_reason().
#include <string>

namespace qm::os {

// "{system message, trailing white space removed} (os error {code})".
std::string error_reason(int code);
// True for the codes that say access was denied or another program holds the file (the
// game, cloud sync, an antivirus scanner).
bool is_access_or_sharing_error(int code);
// The reason for a file that is not there (ENOENT, ERROR_FILE_NOT_FOUND).
std::string not_found_reason();

}  // namespace qm::os
