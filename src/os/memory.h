#pragma once
// Room for large byte buffers (a save of hundreds of megabytes, what is rendered from it):
// the system maps fresh memory a page at a time on first touch, and with 4 KB pages those
// faults cost more than the copies into the buffer. Where the system offers large pages
// (Linux's transparent huge pages), such a buffer asks for them (memory_posix.cpp,
// memory_windows.cpp).
//
// Fresh memory costs far more than that on some systems (a virtual machine can take
// milliseconds per megabyte the first time a page is touched), so one large buffer that is
// no longer needed is kept for the next one of about its size (memory_keep.cpp): a save is
// loaded again after every WRITE, and the loaded document's bytes are then freed just as
// the next load needs as many. The kept buffer is memory that a reload needs at its peak
// anyway (old and new document side by side); between loads it is held beside the document.
#include <cstddef>
#include <string>

namespace qm::os {

// Gives `bytes` room for `size` bytes at least (its content kept); a large buffer that is
// allocated anew asks for large pages before anything touches it.
void reserve_bytes(std::string& bytes, std::size_t size);

// Room for `size` bytes: the kept buffer when it fits (holds `size` bytes and is not more
// than twice that), sized to `size` with unspecified content, its pages mapped already; else
// an empty buffer allocated anew by reserve_bytes and not touched yet, to be filled a step at
// a time (the kept one is freed first, so both are never held at once).
std::string take_bytes(std::size_t size);
// The same, empty, with room for `size` bytes, for a buffer that is filled by appending.
std::string take_room(std::size_t size);
// Offers a buffer that is no longer needed to the next take_bytes: a large one is kept, the
// larger of it and the one kept before; anything else is freed.
void keep_bytes(std::string&& bytes);
// Frees the kept buffer, if any.
void drop_kept_bytes();
// The capacity of the kept buffer, 0 for none.
std::size_t kept_bytes();

}  // namespace qm::os
