// POSIX: Linux's transparent huge pages through madvise, for the whole 2 MB pages inside a
// buffer; elsewhere, the buffer as the allocator gives it.
#include "os/memory.h"

#include <sys/mman.h>

#include <cstdint>

namespace qm::os {
namespace {

constexpr std::size_t large_page = std::size_t{2} << 20;
// Below this the few pages are not worth a system call.
constexpr std::size_t large_buffer = std::size_t{4} << 20;

void advise_large_pages([[maybe_unused]] char* data, [[maybe_unused]] std::size_t size) {
#ifdef MADV_HUGEPAGE
    const auto begin = reinterpret_cast<std::uintptr_t>(data);
    const std::uintptr_t first = (begin + large_page - 1) & ~std::uintptr_t{large_page - 1};
    const std::uintptr_t end = (begin + size) & ~std::uintptr_t{large_page - 1};
    // Advice only: where it is refused the pages are the usual ones.
    if (end > first) ::madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
#endif
}

}  // namespace

void reserve_bytes(std::string& bytes, std::size_t size) {
    if (size <= bytes.capacity()) return;
    const bool fresh = bytes.empty();
    bytes.reserve(size);
    // An allocation this large is usually mapped for it alone and not touched yet.
    if (fresh && size >= large_buffer) advise_large_pages(bytes.data(), bytes.capacity());
}

}  // namespace qm::os
