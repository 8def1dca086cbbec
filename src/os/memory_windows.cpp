// Windows: large pages need a privilege that players' accounts do not hold; the buffer is
// reserved as the allocator gives it.
#include "os/memory.h"

namespace qm::os {

void reserve_bytes(std::string& bytes, std::size_t size) {
    bytes.reserve(size);
}

}  // namespace qm::os
