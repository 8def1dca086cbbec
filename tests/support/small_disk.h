#pragma once
// A small real file system (tmpfs) mounted over a fresh folder for the lifetime of the object,
// so that a test can fill a disk for real: where the system allows mounting (root, or the
// right to mount), else `why_not` says why and the test skips.
//
//   SmallDisk disk(4 << 20);
//   if (!disk.mounted()) GTEST_SKIP() << disk.why_not();
//   disk.fill(100'000);  // leaves 100 kB free
#ifndef _WIN32
#include <cstdint>
#include <filesystem>
#include <string>

#include "support/temp_dir.h"

namespace qm::test {

class SmallDisk {
  public:
    explicit SmallDisk(std::uint64_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& why_not() const { return why_not_; }
    const std::filesystem::path& path() const { return mount_point_; }
    std::filesystem::path operator/(const std::filesystem::path& name) const {
        return mount_point_ / name;
    }

    // The bytes this user may still write.
    std::uint64_t free_bytes() const;
    // Writes a filler file until at most `leave_free` bytes are free.
    void fill(std::uint64_t leave_free);

  private:
    TempDir dir_;
    std::filesystem::path mount_point_;
    bool mounted_ = false;
    std::string why_not_;
};

}  // namespace qm::test
#endif
