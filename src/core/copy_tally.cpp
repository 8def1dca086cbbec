/*
 * Turns a run of copies into one running byte total, told to the FileProgress.
 */
#include "core/copy_tally.h"

namespace qm {

os::CopyProgress CopyTally::next_file() {
    before_ += this_file_;
    this_file_ = 0;
    ++step_.file;
    step_.bytes_done = before_;
    if (!progress_) return {};
    progress_(step_);
    // Each report adds this file's bytes so far to those of the files before it.
    return [this](std::uint64_t done, std::uint64_t) { copied(done); };
}

void CopyTally::copied(std::uint64_t done) {
    this_file_ = done;
    step_.bytes_done = before_ + done;
    progress_(step_);
}

}  // namespace qm
