// The atlas's fonts and its growth. Every face's bytes stay mapped for the run and are not the
// atlas's to free, so the atlas can be built again with more glyphs at any time between frames.
#include <stb_truetype.h>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <utility>

#include "desktop/font_system.h"
#include "desktop/fonts.h"
#include "desktop/own_symbols.h"
#include "ui/glyph_use.h"

namespace qm {
namespace {

// A face merged into the text font, the characters it draws and their ranges for ImGui
// (which keeps a pointer to them: the deque below never moves them).
struct Source {
    FontFace face;
    std::vector<ImWchar> chars;
    std::vector<ImWchar> ranges;
    int config = -1;  // its entry in the atlas's ConfigData
};

struct AtlasFonts {
    FontSystem system;
    float em_pixels = 0.0f;      // the text font's em square, which merged faces match
    std::optional<Source> text;  // the UI face; its chars are those beyond ui_glyph_ranges
    std::deque<Source> merged;   // the system's other faces, in the order they were found
};

AtlasFonts& atlas_fonts() {
    static AtlasFonts fonts;
    return fonts;
}

// Pairs of first and last character for ImGui, ending in 0.
std::vector<ImWchar> ranges_of(std::vector<ImWchar> chars, const ImWchar* base = nullptr) {
    std::vector<ImWchar> ranges;
    for (const ImWchar* range = base; range && range[0]; range += 2) {
        ranges.insert(ranges.end(), {range[0], range[1]});
    }
    std::sort(chars.begin(), chars.end());
    chars.erase(std::unique(chars.begin(), chars.end()), chars.end());
    for (const ImWchar c : chars) ranges.insert(ranges.end(), {c, c});
    ranges.push_back(0);
    return ranges;
}

// Adds a face's bytes without a copy: the atlas copies data it does not own, so the entry
// is added as owned and then told it is not, which keeps the atlas from freeing it.
ImFont* add_face(const FontFace& face, float size, const ImWchar* ranges, ImFont* merge_into) {
    ImFontConfig config;
    config.FontData = const_cast<unsigned char*>(face.data);
    config.FontDataSize = static_cast<int>(face.size);
    config.FontDataOwnedByAtlas = true;
    config.FontNo = face.index;
    config.SizePixels = size;
    config.GlyphRanges = ranges;
    // Glyphs on whole pixels: a third of the rasterising at start-up, and crisp text.
    config.OversampleH = 1;
    config.PixelSnapH = true;
    config.MergeMode = merge_into != nullptr;
    config.DstFont = merge_into;
    std::snprintf(config.Name, sizeof config.Name, "%s", face.name.c_str());
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    ImFont* font = atlas->AddFont(&config);
    atlas->ConfigData.back().FontDataOwnedByAtlas = false;
    return font;
}

bool init_face(const FontFace& face, stbtt_fontinfo& info) {
    if (face.data == nullptr || face.size == 0) return false;
    const int offset = stbtt_GetFontOffsetForIndex(face.data, face.index);
    return offset >= 0 && static_cast<std::size_t>(offset) < face.size &&
           stbtt_InitFont(&info, face.data, offset) != 0;
}

// A face's em square in units of the height ImGui sizes it by (ascent to descent).
float em_per_height(const FontFace& face) {
    stbtt_fontinfo info;
    if (!init_face(face, info)) return 1.0f;
    return stbtt_ScaleForPixelHeight(&info, 1.0f) / stbtt_ScaleForMappingEmToPixels(&info, 1.0f);
}

// The ImGui size at which a merged face's em square is `em_pixels` high, as the text font's
// is: a CJK face, whose lines are taller, would otherwise draw its characters smaller.
float size_for_em(const FontFace& face, float em_pixels) {
    return em_pixels / em_per_height(face);
}

FontFace own_symbols_face() {
    return FontFace{own_symbols_font_data, own_symbols_font_size, 0, "own symbols"};
}

std::vector<ImWchar> own_symbols() {
    std::vector<ImWchar> chars;
    for (const ImWchar* c = own_symbol_chars; *c; ++c) chars.push_back(*c);
    return chars;
}

// The source of the merged faces that is this face, or a new one.
Source& merged_source(AtlasFonts& fonts, const FontFace& face) {
    for (Source& source : fonts.merged) {
        if (source.face.data == face.data && source.face.index == face.index) return source;
    }
    return fonts.merged.emplace_back(Source{face, {}, {}, -1});
}

}  // namespace

bool readable_face(const FontFace& face) {
    stbtt_fontinfo info;
    return init_face(face, info);
}

std::vector<ImWchar> chars_in_face(const FontFace& face, const std::vector<ImWchar>& chars) {
    std::vector<ImWchar> found;
    stbtt_fontinfo info;
    if (!init_face(face, info)) return found;
    for (const ImWchar c : chars) {
        if (stbtt_FindGlyphIndex(&info, c) != 0) found.push_back(c);
    }
    return found;
}

void load_fonts_with(FontSystem system, float pixel_size) {
    AtlasFonts& fonts = atlas_fonts();
    fonts = AtlasFonts{std::move(system), pixel_size, std::nullopt, {}};
    ui::reset_glyph_use();
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    static const std::vector<ImWchar> own_ranges = ranges_of(own_symbols());
    static const std::vector<ImWchar> heading_own_ranges = ranges_of({0xFFFD});
    const FontFace own = own_symbols_face();
    std::optional<FontFace> face = fonts.system.ui_face ? fonts.system.ui_face() : std::nullopt;
    if (face && !readable_face(*face)) face.reset();
    if (!face) {
        // ImGui's own font for the text, with the program's symbols.
        ImFontConfig config;
        config.SizePixels = pixel_size;
        ImFont* text = atlas->AddFontDefault(&config);
        add_face(own, pixel_size, own_ranges.data(), text);
        return;
    }
    fonts.em_pixels = pixel_size * em_per_height(*face);
    fonts.text = Source{*face, {}, ranges_of({}, ui_glyph_ranges), -1};
    ImFont* text = add_face(*face, pixel_size, fonts.text->ranges.data(), nullptr);
    fonts.text->config = atlas->ConfigData.Size - 1;
    add_face(own, size_for_em(own, fonts.em_pixels), own_ranges.data(), text);
    const float heading_size = pixel_size * heading_font_factor;
    ImFont* heading = add_face(*face, heading_size, heading_glyph_ranges, nullptr);
    add_face(own, size_for_em(own, fonts.em_pixels * heading_font_factor),
             heading_own_ranges.data(), heading);
}

void load_fonts(float pixel_size) {
    load_fonts_with(system_fonts(), pixel_size);
}

namespace {

// Gives the missing characters to the faces that have them: the UI face first (it may have
// them beyond the ranges the atlas started with), then the system's other faces. False when
// none has any of them.
bool find_faces(AtlasFonts& fonts, std::vector<ImWchar> missing) {
    bool found = false;
    if (fonts.text) {
        const std::vector<ImWchar> own = chars_in_face(fonts.text->face, missing);
        fonts.text->chars.insert(fonts.text->chars.end(), own.begin(), own.end());
        std::erase_if(missing, [&own](ImWchar c) {
            return std::find(own.begin(), own.end(), c) != own.end();
        });
        found = !own.empty();
    }
    if (missing.empty() || !fonts.system.faces_for) return found;
    for (FaceChars& face : fonts.system.faces_for(missing)) {
        if (face.chars.empty() || !readable_face(face.face)) continue;
        Source& source = merged_source(fonts, face.face);
        source.chars.insert(source.chars.end(), face.chars.begin(), face.chars.end());
        found = true;
    }
    return found;
}

// The atlas again, with every face's characters; a face new to it is merged into the text font.
void build_again(AtlasFonts& fonts) {
    ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (fonts.text) {
        fonts.text->ranges = ranges_of(fonts.text->chars, ui_glyph_ranges);
        atlas->ConfigData[fonts.text->config].GlyphRanges = fonts.text->ranges.data();
    }
    for (Source& source : fonts.merged) {
        source.ranges = ranges_of(source.chars);
        if (source.config < 0) {
            add_face(source.face, size_for_em(source.face, fonts.em_pixels), source.ranges.data(),
                     atlas->Fonts[0]);
            source.config = atlas->ConfigData.Size - 1;
        }
        atlas->ConfigData[source.config].GlyphRanges = source.ranges.data();
    }
    atlas->Build();
}

}  // namespace

bool grow_fonts() {
    std::vector<ImWchar> missing = ui::take_missing_glyphs();
    if (missing.empty()) return false;
    AtlasFonts& fonts = atlas_fonts();
    if (!find_faces(fonts, std::move(missing))) return false;  // they stay U+FFFD
    build_again(fonts);
    return true;
}

}  // namespace qm
