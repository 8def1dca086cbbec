#pragma once
// The window icon, kept inside the program as PNG bytes and decoded at start.
#include <optional>
#include <vector>

namespace qm {

struct IconImage {
    int width = 0;
    int height = 0;
    std::vector<unsigned char> rgba;  // width * height * 4 bytes
};

// Nothing when the embedded PNG cannot be decoded.
std::optional<IconImage> decode_window_icon();

}  // namespace qm
