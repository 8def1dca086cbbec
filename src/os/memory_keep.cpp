// The one kept buffer (memory.h): shared by every thread that reads files or frees
// documents, so behind a lock.
#include <mutex>
#include <utility>

#include "os/memory.h"

namespace qm::os {
namespace {

// Below this, the allocator's own free lists serve as well.
constexpr std::size_t worth_keeping = std::size_t{512} << 10;

std::mutex keep_lock;
std::string kept;  // guarded by keep_lock

// Whether a buffer of `capacity` bytes is the one for `size` bytes: large enough, and not so
// large that a small save would hold a large one's memory.
bool fits(std::size_t capacity, std::size_t size) {
    return capacity >= worth_keeping && capacity >= size && capacity / 2 <= size;
}

// The kept buffer, if it fits `size`; one that does not fit is freed, before a new one is made.
bool take_kept(std::string& bytes, std::size_t size) {
    std::string freed;  // freed outside the lock
    const std::lock_guard<std::mutex> hold(keep_lock);
    const bool reused = fits(kept.capacity(), size);
    (reused ? bytes : freed).swap(kept);
    return reused;
}

}  // namespace

std::string take_bytes(std::size_t size) {
    std::string bytes;
    if (take_kept(bytes, size)) {
        // A kept buffer keeps its old size: only bytes beyond it are filled by resize.
        bytes.resize(size);
    } else {
        reserve_bytes(bytes, size);
    }
    return bytes;
}

std::string take_room(std::size_t size) {
    std::string bytes;
    if (take_kept(bytes, size))
        bytes.clear();
    else
        reserve_bytes(bytes, size);
    return bytes;
}

void keep_bytes(std::string&& bytes) {
    if (bytes.capacity() < worth_keeping) return;
    std::string freed;  // freed outside the lock
    {
        const std::lock_guard<std::mutex> hold(keep_lock);
        if (bytes.capacity() > kept.capacity()) kept.swap(bytes);
        freed.swap(bytes);
    }
}

void drop_kept_bytes() {
    std::string freed;
    const std::lock_guard<std::mutex> hold(keep_lock);
    freed.swap(kept);
}

std::size_t kept_bytes() {
    const std::lock_guard<std::mutex> hold(keep_lock);
    return kept.capacity() >= worth_keeping ? kept.capacity() : 0;  // not the empty string's
}

}  // namespace qm::os
