#pragma once
// Room on the disk for what a write, a backup or a restore is about to make, checked before
// it makes anything: a full disk refuses the work at once instead of leaving an empty backup
// or a half-written temporary file behind.
#include <cstdint>
#include <string>
#include <vector>

#include "core/result.h"
#include "os/held_folder.h"

namespace qm {

// Added to every file system's need: room for the folder entries and what the system keeps
// back, so that a write never takes a disk down to nothing.
inline constexpr std::uint64_t free_space_margin = 1u << 20;

// `bytes` to be written in `folder`.
struct SpaceNeed {
    const os::HeldFolder* folder = nullptr;
    std::uint64_t bytes = 0;
};
// Needs on one file system add up. Fails with "Not enough free space on {folder}: {need}
// needed, {free} free." for the first file system short of room, naming the first folder of
// the needs on it; a file system that cannot say how much is free passes.
Status check_free_space(const std::vector<SpaceNeed>& needs);

// The bytes of the saves a backup of the held folder copies.
std::uint64_t saves_size(const os::HeldFolder& folder);

// A size as people read it: "512 bytes", "1.5 KB", "3.2 MB", "1.1 GB" (units of 1024).
std::string size_text(std::uint64_t bytes);

}  // namespace qm
