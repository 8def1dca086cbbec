// The hook that can make a file operation fail, the same on both sides.
#include "os/fault_hook.h"

#include <utility>

#include "os/common.h"

namespace qm::os {
namespace {

std::function<int(FileOp)>& fault_hook() {
    static std::function<int(FileOp)> hook;
    return hook;
}

}  // namespace

void set_fault_hook(std::function<int(FileOp)> hook) {
    fault_hook() = std::move(hook);
}

int injected_fault(FileOp op) {
    const auto& hook = fault_hook();
    return hook ? hook(op) : 0;
}

}  // namespace qm::os
