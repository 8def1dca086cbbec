#pragma once
// A save grown to a size for measuring: its storage value made longer by bytes after its last
// entry (a tag the record reader stops at, then zero bytes), so that whatever reads the
// storage reads all of it.
#include <cstddef>
#include <string>

namespace qm::bench {

// `text` with its storage value grown so that the whole is about `size` bytes; empty when it
// has no storage value.
inline std::string with_storage_grown(std::string text, std::size_t size) {
    const std::size_t section = text.find("[Storage]");
    const std::size_t line = text.find("\n1=\"", section);
    const std::size_t close = text.find('"', line + 4);
    if (section == std::string::npos || line == std::string::npos || close == std::string::npos)
        return {};
    std::string tail = "07000000";
    const std::size_t grow =
        size > text.size() + tail.size() ? size - text.size() - tail.size() : 0;
    tail.append(grow & ~std::size_t{1}, '0');
    text.insert(close, tail);
    return text;
}

}  // namespace qm::bench
