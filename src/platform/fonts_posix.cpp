#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <cstring>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/fonts.h"

namespace qm {
namespace {

// Characters the program's own texts use beyond ASCII: → × … –.
const FcChar32 needed_chars[] = {0x2192, 0x00D7, 0x2026, 0x2013};

struct FontFace {
    std::string file;
    int index = 0;
};

bool has_needed_chars(FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (const FcChar32 c : needed_chars) {
        if (!FcCharSetHasChar(chars, c)) return false;
    }
    return true;
}

// ImGui's rasteriser reads TrueType outlines; bitmap and Type 1 faces are passed over.
bool is_truetype(FcPattern* font) {
    FcChar8* format = nullptr;
    return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0;
}

std::optional<FontFace> usable_face(FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!has_needed_chars(font) || !is_truetype(font) ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    FcPatternGetInteger(font, FC_INDEX, 0, &index);
    return FontFace{reinterpret_cast<const char*>(file), index};
}

// The system's sans-serif face that has the arrow and the other characters above.
std::optional<FontFace> find_sans_face() {
    FcConfig* config = FcInitLoadConfigAndFonts();  // private: the global config stays unloaded
    if (!config) return std::nullopt;
    FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* chars = FcCharSetCreate();
    for (const FcChar32 c : needed_chars) FcCharSetAddChar(chars, c);
    FcPatternAddCharSet(pattern, FC_CHARSET, chars);
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);

    // The best match usually serves; the sorted list is the slower fallback.
    std::optional<FontFace> face;
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = FcFontMatch(config, pattern, &result)) {
        face = usable_face(best);
        FcPatternDestroy(best);
    }
    if (!face) {
        if (FcFontSet* fonts = FcFontSort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < fonts->nfont && !face; ++i) face = usable_face(fonts->fonts[i]);
            FcFontSetDestroy(fonts);
        }
    }
    FcCharSetDestroy(chars);
    FcPatternDestroy(pattern);
    FcConfigDestroy(config);
    return face;
}

// The file's bytes in ImGui's allocator (the atlas frees them), checked to hold the face:
// ImGui asserts instead of failing on a file it cannot read.
void* read_face(const FontFace& face, int& size) {
    std::ifstream in(face.file, std::ios::binary | std::ios::ate);
    std::vector<char> bytes(in ? static_cast<std::size_t>(in.tellg()) : 0);
    in.seekg(0);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()))) bytes.clear();
    if (bytes.empty() ||
        stbtt_GetFontOffsetForIndex(reinterpret_cast<const unsigned char*>(bytes.data()),
                                    face.index) < 0) {
        return nullptr;
    }
    size = static_cast<int>(bytes.size());
    void* data = IM_ALLOC(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

}  // namespace

void load_fonts(float pixel_size) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (const auto face = find_sans_face()) {
        int size = 0;
        if (void* data = read_face(*face, size)) {
            ImFontConfig config;
            config.FontNo = face->index;
            // Glyphs on whole pixels: a third of the rasterising at start-up, and crisp text.
            config.OversampleH = 1;
            config.PixelSnapH = true;
            atlas->AddFontFromMemoryTTF(data, size, pixel_size, &config, ui_glyph_ranges);
            config.FontDataOwnedByAtlas = false;  // the heading shares the body's bytes
            atlas->AddFontFromMemoryTTF(data, size, pixel_size * heading_font_factor, &config,
                                        heading_glyph_ranges);
            return;
        }
    }
    ImFontConfig config;
    config.SizePixels = pixel_size;
    atlas->AddFontDefault(&config);
}

}  // namespace qm
