#pragma once
// Room for large byte buffers (a save of hundreds of megabytes, what is rendered from it):
// the system maps fresh memory a page at a time on first touch, and with 4 KB pages those
// faults cost more than the copies into the buffer. Where the system offers large pages
// (Linux's transparent huge pages), such a buffer asks for them (memory_posix.cpp,
// memory_windows.cpp).
#include <cstddef>
#include <string>

namespace qm::os {

// Gives `bytes` room for `size` bytes at least (its content kept); a large buffer that is
// allocated anew asks for large pages before anything touches it.
void reserve_bytes(std::string& bytes, std::size_t size);

}  // namespace qm::os
