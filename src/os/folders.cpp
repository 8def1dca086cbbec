// The plain listing, made from the listing with kinds on both sides.
#include "os/folders.h"

#include <utility>

namespace qm::os {

Result<std::vector<std::filesystem::path>> list_directory(const std::filesystem::path& path) {
    Result<std::vector<DirectoryEntry>> entries = list_directory_entries(path);
    if (!entries) return fail(entries.error());
    std::vector<std::filesystem::path> names;
    names.reserve(entries->size());
    for (DirectoryEntry& entry : *entries) names.push_back(std::move(entry.name));
    return names;
}

}  // namespace qm::os
