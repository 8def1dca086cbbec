#pragma once
// What both sides of the OS layer share inside it (callers use the concern headers): the test
// hook's answer, the shape of {reason}, absolute paths for other programs.
#include <filesystem>
#include <string>

#include "os/fault_hook.h"

namespace qm::os {

// The error code the hook answers for this operation; 0 when there is no hook or it lets
// the operation go ahead (fault_hook.cpp).
int injected_fault(FileOp op);

// "{system text without trailing white space} (os error {code})" (errors.cpp).
std::string reason_text(std::string system_text, int code);

// The path made absolute for a program started elsewhere; as given when that fails
// (open_folder.cpp).
std::filesystem::path absolute_or_given(const std::filesystem::path& path);

}  // namespace qm::os
