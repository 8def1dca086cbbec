#pragma once
// What both platform sides share: the test hook and the shape of {reason}.
#include <string>

#include "core/platform.h"

namespace qm::platform {

// The error code the hook answers for this operation; 0 when there is no hook or it lets
// the operation go ahead.
int injected_fault(FileOp op);

// "{system text without trailing white space} (os error {code})".
std::string reason_text(std::string system_text, int code);

}  // namespace qm::platform
