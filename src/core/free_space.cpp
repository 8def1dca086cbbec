/*
 * Checks disk room before work writes, adding up the needs on each device with a single margin;
 * also sums the sizes of saves and formats byte counts.
 */
#include "core/free_space.h"

#include <cstdio>

#include "core/paths.h"
#include "core/save_names.h"

namespace qm {

Status check_free_space(const std::vector<SpaceNeed>& needs) {
    // Marks needs already summed into an earlier device's group, so that each device is checked
    // once.
    std::vector<bool> counted(needs.size(), false);
    for (std::size_t i = 0; i < needs.size(); ++i) {
        if (counted[i]) continue;
        // Everything the work writes on this file system, with the margin once.
        std::uint64_t need = free_space_margin;
        for (std::size_t j = i; j < needs.size(); ++j) {
            if (needs[j].folder->identity().device != needs[i].folder->identity().device) {
                continue;
            }
            need += needs[j].bytes;
            counted[j] = true;
        }
        // A failed query lets this device pass; only a known shortfall fails.
        const Result<std::uint64_t> free = os::free_space(*needs[i].folder);
        if (free && *free < need) {
            return fail("Not enough free space on " + path_text(needs[i].folder->path()) + ": " +
                        size_text(need) + " needed, " + size_text(*free) + " free.");
        }
    }
    return success();
}

std::uint64_t saves_size(const os::HeldFolder& folder) {
    Result<std::vector<os::DirectoryEntry>> entries = os::list_held(folder);
    // A folder that cannot be listed counts as 0 bytes, and entries whose status cannot be read
    // are skipped.
    if (!entries) return 0;
    std::uint64_t total = 0;
    for (const os::DirectoryEntry& entry : *entries) {
        if (!counts_as_save(entry.name)) continue;
        if (Result<os::EntryStatus> status = os::entry_status(folder, entry.name, true)) {
            total += status->size;
        }
    }
    return total;
}

std::string size_text(std::uint64_t bytes) {
    if (bytes < 1024) return std::to_string(bytes) + " bytes";
    const char* units[] = {"KB", "MB", "GB", "TB"};
    double value = static_cast<double>(bytes) / 1024.0;
    std::size_t unit = 0;
    // Example: 1572864 bytes gives 1536 KB, and one more division gives 1.5 MB; past TB the value
    // just grows.
    while (value >= 1024.0 && unit + 1 < std::size(units)) {
        value /= 1024.0;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.1f %s", value, units[unit]);
    return text;
}

}  // namespace qm
