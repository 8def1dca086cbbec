#pragma once
// The progress of a run of copies (a backup, a restore) as a FileProgress (core/backups.h)
// takes it: which file, and the bytes of all of them, told as each copy's bytes pass.
#include <cstddef>
#include <cstdint>

#include "core/backups.h"
#include "os/files.h"

namespace qm {

class CopyTally {
  public:
    // `bytes`: the sizes of the files to copy as found before the first.
    CopyTally(const FileProgress& progress, std::size_t files, std::uint64_t bytes)
        : progress_(progress), step_{0, files, 0, bytes} {}
    CopyTally(const CopyTally&) = delete;
    CopyTally& operator=(const CopyTally&) = delete;

    // The next file's copy begins: tells it, and returns what its copy tells as its bytes
    // pass (nothing without a FileProgress). Valid while this tally lives.
    os::CopyProgress next_file();

  private:
    void copied(std::uint64_t done);

    const FileProgress& progress_;
    FileStep step_;
    std::uint64_t before_ = 0;  // bytes of the files copied before this one
    std::uint64_t this_file_ = 0;
};

}  // namespace qm
