// What both sides of the lock files share: the message for a lock folder that cannot be had.
#include "os/locks.h"

#include "core/paths.h"

namespace qm::os {

std::string no_lock_folder_message(const std::vector<LockFolderTried>& tried) {
    std::string text = "Cannot make a folder for lock files, which every write needs";
    if (tried.empty()) return text + ": the environment names no place for one";
    for (std::size_t i = 0; i < tried.size(); ++i) {
        text += (i == 0 ? ": " : "; ") + path_text(tried[i].folder) + ": " + tried[i].reason;
    }
    return text;
}

}  // namespace qm::os
