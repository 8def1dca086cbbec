#pragma once
// What both platform sides share: the test hook and the shape of {reason}.
#include <filesystem>
#include <string>

#include "core/platform.h"

namespace qm::platform {

// The error code the hook answers for this operation; 0 when there is no hook or it lets
// the operation go ahead.
int injected_fault(FileOp op);

// "{system text without trailing white space} (os error {code})".
std::string reason_text(std::string system_text, int code);

// The path made absolute for a program started elsewhere; as given when that fails.
std::filesystem::path absolute_or_given(const std::filesystem::path& path);

}  // namespace qm::platform
