// fontconfig is loaded at run time: a system without it (a bare container, a minimal
// install) still starts, with ImGui's built-in font.
#include <fontconfig/fontconfig.h>
#include <imgui.h>
#include <stb_truetype.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "desktop/dynamic_library.h"
#include "desktop/fonts.h"

namespace qm {
namespace {

struct Fontconfig {
    decltype(&FcInitLoadConfigAndFonts) init_load_config_and_fonts;
    decltype(&FcConfigDestroy) config_destroy;
    decltype(&FcConfigSubstitute) config_substitute;
    decltype(&FcDefaultSubstitute) default_substitute;
    decltype(&FcNameParse) name_parse;
    decltype(&FcFontMatch) font_match;
    decltype(&FcFontSort) font_sort;
    decltype(&FcFontSetDestroy) font_set_destroy;
    decltype(&FcPatternDestroy) pattern_destroy;
    decltype(&FcPatternAddCharSet) pattern_add_char_set;
    decltype(&FcPatternGetCharSet) pattern_get_char_set;
    decltype(&FcPatternGetString) pattern_get_string;
    decltype(&FcPatternGetInteger) pattern_get_integer;
    decltype(&FcCharSetCreate) char_set_create;
    decltype(&FcCharSetAddChar) char_set_add_char;
    decltype(&FcCharSetHasChar) char_set_has_char;
    decltype(&FcCharSetDestroy) char_set_destroy;
};

// The library's functions, or nothing when it is missing or incomplete.
const Fontconfig* loaded_fontconfig() {
    static const Fontconfig* fc = []() -> const Fontconfig* {
        void* library = dlopen("libfontconfig.so.1", RTLD_NOW | RTLD_LOCAL);
        if (!library) return nullptr;
        static Fontconfig f;
        const bool bound =
            bind(library, "FcInitLoadConfigAndFonts", f.init_load_config_and_fonts) &&
            bind(library, "FcConfigDestroy", f.config_destroy) &&
            bind(library, "FcConfigSubstitute", f.config_substitute) &&
            bind(library, "FcDefaultSubstitute", f.default_substitute) &&
            bind(library, "FcNameParse", f.name_parse) &&
            bind(library, "FcFontMatch", f.font_match) &&
            bind(library, "FcFontSort", f.font_sort) &&
            bind(library, "FcFontSetDestroy", f.font_set_destroy) &&
            bind(library, "FcPatternDestroy", f.pattern_destroy) &&
            bind(library, "FcPatternAddCharSet", f.pattern_add_char_set) &&
            bind(library, "FcPatternGetCharSet", f.pattern_get_char_set) &&
            bind(library, "FcPatternGetString", f.pattern_get_string) &&
            bind(library, "FcPatternGetInteger", f.pattern_get_integer) &&
            bind(library, "FcCharSetCreate", f.char_set_create) &&
            bind(library, "FcCharSetAddChar", f.char_set_add_char) &&
            bind(library, "FcCharSetHasChar", f.char_set_has_char) &&
            bind(library, "FcCharSetDestroy", f.char_set_destroy);
        return bound ? &f : nullptr;
    }();
    return fc;
}

// Characters the program's own texts use beyond ASCII: → × … – −.
const FcChar32 needed_chars[] = {0x2192, 0x00D7, 0x2026, 0x2013, 0x2212};

struct FontFace {
    std::string file;
    int index = 0;
};

bool has_needed_chars(const Fontconfig& fc, FcPattern* font) {
    FcCharSet* chars = nullptr;
    if (fc.pattern_get_char_set(font, FC_CHARSET, 0, &chars) != FcResultMatch) return false;
    for (const FcChar32 c : needed_chars) {
        if (!fc.char_set_has_char(chars, c)) return false;
    }
    return true;
}

// ImGui's rasteriser reads TrueType outlines; bitmap and Type 1 faces are passed over.
bool is_truetype(const Fontconfig& fc, FcPattern* font) {
    FcChar8* format = nullptr;
    return fc.pattern_get_string(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
           std::strcmp(reinterpret_cast<const char*>(format), "TrueType") == 0;
}

std::optional<FontFace> usable_face(const Fontconfig& fc, FcPattern* font) {
    FcChar8* file = nullptr;
    int index = 0;
    if (!has_needed_chars(fc, font) || !is_truetype(fc, font) ||
        fc.pattern_get_string(font, FC_FILE, 0, &file) != FcResultMatch) {
        return std::nullopt;
    }
    fc.pattern_get_integer(font, FC_INDEX, 0, &index);
    return FontFace{reinterpret_cast<const char*>(file), index};
}

// The system's sans-serif face that has the arrow and the other characters above.
std::optional<FontFace> find_sans_face() {
    const Fontconfig* loaded = loaded_fontconfig();
    if (!loaded) return std::nullopt;
    const Fontconfig& fc = *loaded;
    // A private configuration: the global one stays unloaded.
    FcConfig* config = fc.init_load_config_and_fonts();
    if (!config) return std::nullopt;
    FcPattern* pattern = fc.name_parse(reinterpret_cast<const FcChar8*>("sans-serif"));
    FcCharSet* chars = fc.char_set_create();
    for (const FcChar32 c : needed_chars) fc.char_set_add_char(chars, c);
    fc.pattern_add_char_set(pattern, FC_CHARSET, chars);
    fc.config_substitute(config, pattern, FcMatchPattern);
    fc.default_substitute(pattern);

    // The best match usually serves; the sorted list is the slower fallback.
    std::optional<FontFace> face;
    FcResult result = FcResultNoMatch;
    if (FcPattern* best = fc.font_match(config, pattern, &result)) {
        face = usable_face(fc, best);
        fc.pattern_destroy(best);
    }
    if (!face) {
        if (FcFontSet* fonts = fc.font_sort(config, pattern, FcFalse, nullptr, &result)) {
            for (int i = 0; i < fonts->nfont && !face; ++i) {
                face = usable_face(fc, fonts->fonts[i]);
            }
            fc.font_set_destroy(fonts);
        }
    }
    fc.char_set_destroy(chars);
    fc.pattern_destroy(pattern);
    fc.config_destroy(config);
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
            // Named after its file, as ImGui names the fonts it reads itself.
            std::snprintf(config.Name, sizeof config.Name, "%s",
                          std::filesystem::path(face->file).filename().c_str());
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
