// The hook that can make a file operation fail, the same on both sides.
#include "os/fault_hook.h"

#include <memory>
#include <mutex>
#include <utility>

#include "os/common.h"

namespace qm::os {
namespace {

using Hook = std::function<int(FileOp)>;

// Threads other than the test's (long work, the backup manager's lister) ask the hook while
// a test sets it: each call works on the hook that was set when it began.
struct HookSlot {
    std::mutex mutex;
    std::shared_ptr<const Hook> hook;
};

HookSlot& fault_hook() {
    static HookSlot slot;
    return slot;
}

}  // namespace

void set_fault_hook(std::function<int(FileOp)> hook) {
    auto fresh = hook ? std::make_shared<const Hook>(std::move(hook)) : nullptr;
    HookSlot& slot = fault_hook();
    const std::lock_guard lock(slot.mutex);
    slot.hook = std::move(fresh);
}

int injected_fault(FileOp op) {
    HookSlot& slot = fault_hook();
    std::shared_ptr<const Hook> hook;
    {
        const std::lock_guard lock(slot.mutex);
        hook = slot.hook;
    }
    return hook ? (*hook)(op) : 0;
}

}  // namespace qm::os
