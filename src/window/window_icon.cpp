/*
 * Decodes the embedded PNG into RGBA bytes for the window icon.
 */
#include "window/window_icon.h"

#include <stb_image.h>

#include <cstddef>

// Written at configure time from assets/icon.png.
extern const unsigned char quillmere_icon_png[];
extern const std::size_t quillmere_icon_png_size;

namespace qm {

std::optional<IconImage> decode_window_icon() {
    int width = 0;
    int height = 0;
    int channels = 0;
    unsigned char* pixels =
        stbi_load_from_memory(quillmere_icon_png, static_cast<int>(quillmere_icon_png_size), &width,
                              &height, &channels, 4);
    if (!pixels) return std::nullopt;
    IconImage image{width, height, {}};
    // stb was asked for 4 channels, so the buffer holds width × height × 4 bytes whatever the
    // PNG's own channels; it is copied out before being freed.
    image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    stbi_image_free(pixels);
    return image;
}

}  // namespace qm
