// The kept buffer: a large buffer that is no longer needed serves the next one of about its
// size, and a buffer that does not fit is never held beside a new one.
#include <gtest/gtest.h>

#include <string>

#include "os/memory.h"

namespace qm::os {
namespace {

constexpr std::size_t megabyte = std::size_t{1} << 20;

std::string filled(std::size_t size) {
    std::string bytes = take_bytes(size);
    bytes.assign(size, 'x');
    return bytes;
}

TEST(KeptBuffer, ServesTheNextBufferOfAboutItsSizeAndOnlyThat) {
    const struct {
        const char* name;
        std::size_t kept;
        std::size_t asked;
        bool reused;
    } cases[] = {
        {"the same size", 8 * megabyte, 8 * megabyte, true},
        {"a little smaller", 8 * megabyte, 5 * megabyte, true},
        {"half the size", 8 * megabyte, 4 * megabyte, true},
        {"less than half: a small save does not hold a large one's memory", 8 * megabyte,
         4 * megabyte - 4096, false},
        {"larger", 8 * megabyte, 9 * megabyte, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        drop_kept_bytes();
        std::string old = filled(c.kept);
        const char* const old_data = old.data();
        const std::size_t old_capacity = old.capacity();
        keep_bytes(std::move(old));
        EXPECT_EQ(kept_bytes(), old_capacity);

        const std::string next = take_bytes(c.asked);
        EXPECT_GE(next.capacity(), c.asked);
        EXPECT_EQ(next.size(), c.reused ? c.asked : 0u);  // fresh memory is left untouched
        EXPECT_EQ(kept_bytes(), 0u);  // taken, or freed before the new one was made
        if (c.reused) {
            EXPECT_EQ(next.data(), old_data);
        } else {
            EXPECT_LE(next.capacity(), 2 * c.asked);
        }
    }
}

TEST(KeptBuffer, KeepsOnlyTheLargestAndNothingSmall) {
    drop_kept_bytes();
    keep_bytes(filled(64 << 10));  // the allocator's own free lists serve these
    EXPECT_EQ(kept_bytes(), 0u);

    std::string small = filled(2 * megabyte);
    std::string large = filled(6 * megabyte);
    const std::size_t large_capacity = large.capacity();
    keep_bytes(std::move(large));
    keep_bytes(std::move(small));
    EXPECT_EQ(kept_bytes(), large_capacity);

    drop_kept_bytes();
    EXPECT_EQ(kept_bytes(), 0u);
}

}  // namespace
}  // namespace qm::os
