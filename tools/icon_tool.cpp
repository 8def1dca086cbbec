// Makes the program's icon files from the window icon (assets/icon.png) at build time:
//
//   icon_tool IN.png ico OUT.ico      a Windows icon holding PNG images of 16, 32, 48, 256 px
//   icon_tool IN.png png SIZE OUT.png one square PNG of SIZE px (the Linux desktop icons)
//
// Images are resampled with alpha weighting, so the transparent edge keeps no dark fringe.
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
#include <stb_image_resize.h>
#include <stb_image_write.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

// A square RGBA picture: `size` is the side in pixels, and `rgba` holds size × size × 4 bytes, row
// by row.
struct Image {
    int size = 0;  // square
    Bytes rgba;
};

std::optional<Image> read_square_png(const char* path) {
    int width = 0;
    int height = 0;
    int channels = 0;
    // Asking for 4 channels makes stb_image convert any PNG, grey or RGB or paletted, to RGBA;
    // `channels` still reports the file's own count and is not used.
    unsigned char* pixels = stbi_load(path, &width, &height, &channels, 4);
    if (!pixels) return std::nullopt;
    Image image;
    // A picture that is not square leaves `size` at 0. The pixels are still freed before the check
    // below turns that into nullopt. A 180 × 180 file gives 129 600 bytes.
    if (width == height) {
        image.size = width;
        image.rgba.assign(pixels, pixels + static_cast<std::size_t>(width) * height * 4);
    }
    stbi_image_free(pixels);
    if (image.size == 0) return std::nullopt;
    return image;
}

std::optional<Bytes> png_of(const Image& source, int size) {
    Bytes pixels(static_cast<std::size_t>(size) * size * 4);
    // Strides of 0 mean tightly packed rows. Alpha is channel 3, and flags 0 say it is not
    // premultiplied, so the resizer weights colour by alpha.
    if (!stbir_resize_uint8_srgb(source.rgba.data(), source.size, source.size, 0, pixels.data(),
                                 size, size, 0, 4, 3, 0)) {
        return std::nullopt;
    }
    Bytes png;
    // stb_image_write may call this several times while encoding; each call appends its chunk, so
    // `png` ends up holding the whole file in memory.
    const auto append = [](void* context, void* data, int length) {
        auto* out = static_cast<Bytes*>(context);
        const auto* bytes = static_cast<const unsigned char*>(data);
        out->insert(out->end(), bytes, bytes + length);
    };
    // The row stride is size × 4 bytes, matching the packed buffer filled above.
    if (!stbi_write_png_to_func(append, &png, size, size, 4, pixels.data(), size * 4)) {
        return std::nullopt;
    }
    return png;
}

// Writes the low `bytes` bytes of `value`, least significant first; for example, 0x0102 with 2
// gives 02 01.
void put_le(Bytes& out, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// ICONDIR, one 16-byte ICONDIRENTRY per image, then the PNG files themselves. A width or
// height of 256 is written as 0.
Bytes ico_of(const std::vector<std::pair<int, Bytes>>& pngs) {
    Bytes ico;
    put_le(ico, 0, 2);  // reserved
    put_le(ico, 1, 2);  // type: icon
    put_le(ico, static_cast<std::uint32_t>(pngs.size()), 2);
    // The first image starts after the 6-byte header and one 16-byte entry per image. With 4
    // images that is byte 70, and each later image starts after the previous one's length.
    std::uint32_t offset = 6 + 16 * static_cast<std::uint32_t>(pngs.size());
    for (const auto& [size, png] : pngs) {
        // Width and height each fit in one byte, so 256 is stored as 0.
        ico.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
        ico.push_back(static_cast<unsigned char>(size >= 256 ? 0 : size));
        ico.push_back(0);   // no palette
        ico.push_back(0);   // reserved
        put_le(ico, 1, 2);  // colour planes
        // Bits per pixel.
        put_le(ico, 32, 2);
        put_le(ico, static_cast<std::uint32_t>(png.size()), 4);
        put_le(ico, offset, 4);
        offset += static_cast<std::uint32_t>(png.size());
    }
    // The images are appended in the same order as their entries, which keeps each entry's offset
    // pointing at its own PNG.
    for (const auto& entry : pngs) ico.insert(ico.end(), entry.second.begin(), entry.second.end());
    return ico;
}

bool write_file(const char* path, const Bytes& bytes) {
    // If the file cannot be opened, the write and flush fail, so the function returns false.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out.flush());
}

int fail(const std::string& message) {
    std::fprintf(stderr, "icon_tool: %s\n", message.c_str());
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    // With no mode argument the mode is empty, so the check below prints the usage.
    const std::string mode = argc > 2 ? argv[2] : "";
    if (!((mode == "ico" && argc == 4) || (mode == "png" && argc == 5))) {
        return fail("usage: icon_tool IN.png ico OUT.ico | icon_tool IN.png png SIZE OUT.png");
    }
    const std::optional<Image> source = read_square_png(argv[1]);
    if (!source) return fail(std::string("cannot read a square PNG from ") + argv[1]);

    std::vector<int> sizes = {16, 32, 48, 256};
    if (mode == "png") {
        // atoi gives 0 for text that is not a number, and the range check rejects it.
        const int size = std::atoi(argv[3]);
        if (size < 1 || size > 1024) return fail(std::string("bad size ") + argv[3]);
        sizes = {size};
    }
    std::vector<std::pair<int, Bytes>> pngs;
    for (const int size : sizes) {
        std::optional<Bytes> png = png_of(*source, size);
        if (!png) return fail("cannot resample to " + std::to_string(size) + " px");
        pngs.emplace_back(size, std::move(*png));
    }
    // The output path is the last argument in both modes.
    const char* out = argv[argc - 1];
    // In png mode the single resampled PNG is written as it is, with no icon wrapper.
    const Bytes bytes = mode == "ico" ? ico_of(pngs) : pngs.front().second;
    if (!write_file(out, bytes)) return fail(std::string("cannot write ") + out);
    return 0;
}
