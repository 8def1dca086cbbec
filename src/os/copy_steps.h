#pragma once
// Inside the OS layer: a copy's progress as both sides tell it (os/files.h, CopyProgress).
#include <cstdint>

#include "os/files.h"

namespace qm::os {

// Counts the bytes a copy has written and tells them after each copy_step, so that a file of
// many megabytes shows its progress without a call per buffer. Until the copy is whole the
// bytes told stay short of the size: a caller may take equal ones for the end.
class CopySteps {
  public:
    CopySteps(const CopyProgress& progress, std::uint64_t size)
        : progress_(progress), size_(size) {}
    void copied(std::uint64_t bytes) {
        done_ += bytes;
        if (!progress_ || done_ < next_ || done_ >= size_) return;
        next_ = done_ - done_ % copy_step + copy_step;
        progress_(done_, size_);
    }
    // The copy is whole, and on disk when that was asked.
    void whole() const {
        if (progress_) progress_(done_, done_);
    }

  private:
    const CopyProgress& progress_;
    std::uint64_t size_;
    std::uint64_t done_ = 0;
    std::uint64_t next_ = copy_step;
};

}  // namespace qm::os
