#pragma once
// For the platform sides only: asks the test hook (set_fault_hook) about one operation.
#include "core/platform.h"

namespace qm::platform {

// The error code the hook answers for this operation; 0 when there is no hook or it lets
// the operation go ahead.
int injected_fault(FileOp op);

}  // namespace qm::platform
