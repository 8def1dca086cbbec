// What both sides of a held folder share: the message when its path names another folder.
#include "os/held_folder.h"

#include "core/paths.h"

namespace qm::os {

std::string folder_changed_message(const std::filesystem::path& folder) {
    return path_text(folder) + " changed while writing; nothing was written.";
}

}  // namespace qm::os
