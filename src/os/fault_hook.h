#pragma once
// Test seam: a test makes any file operation of the OS layer fail with a system error code.
#include <functional>

namespace qm::os {

// The file operations a test can make fail.
enum class FileOp {
    open,
    write,
    flush,
    close,
    rename,
    copy,
    create_directory,
    list,
    metadata,
    remove,
    read,
    hold  // opening a folder that a write, a backup or a restore goes through
};

// Every file operation of the OS layer asks the hook first; a non-zero answer makes that
// operation fail with that system error code (errno on POSIX, a Windows error code on
// Windows). An empty function removes the hook.
void set_fault_hook(std::function<int(FileOp)> hook);

}  // namespace qm::os
