/*
 * Collects, across frames, the non-ASCII characters of drawn text that the atlas's first font has
 * no glyph for. note_text fills a static list, and take_missing_glyphs empties it by swapping.
 * reset_glyph_use clears both the list and the set of characters already seen, so that they are
 * asked for again.
 */
#include "ui/glyph_use.h"

#include <imgui_internal.h>

#include <bitset>

namespace qm::ui {
namespace {

// Holds one bit per possible ImWchar value, which is 65536 bits when ImWchar is 16-bit.
constexpr std::size_t char_count = std::size_t{1} << (sizeof(ImWchar) * 8);

struct GlyphUse {
    std::bitset<char_count> asked;  // every character ever handed out
    std::vector<ImWchar> missing;   // handed out by the next take_missing_glyphs
};

GlyphUse& glyph_use() {
    static GlyphUse use;
    return use;
}

}  // namespace

void note_text(std::string_view text) {
    const ImFontAtlas* atlas = ImGui::GetIO().Fonts;
    if (atlas->Fonts.empty()) return;
    const ImFont& font = *atlas->Fonts[0];
    const char* at = text.data();
    const char* const end = text.data() + text.size();
    while (at < end) {
        // ASCII, nearly all of what is drawn, is in every font's ranges.
        if (static_cast<unsigned char>(*at) < 0x80) {
            ++at;
            continue;
        }
        unsigned int c = 0;
        at += ImTextCharFromUtf8(&c, at, end);
        // A code point of zero, or one too wide for ImWchar, is skipped; the pointer has already
        // moved past its bytes.
        if (c == 0 || c >= char_count) continue;
        const auto wide = static_cast<ImWchar>(c);
        if (font.FindGlyphNoFallback(wide) != nullptr) continue;
        GlyphUse& use = glyph_use();
        if (use.asked.test(c)) continue;
        use.asked.set(c);
        use.missing.push_back(wide);
    }
}

std::vector<ImWchar> take_missing_glyphs() {
    std::vector<ImWchar> taken;
    taken.swap(glyph_use().missing);
    return taken;
}

void reset_glyph_use() {
    glyph_use() = GlyphUse{};
}

}  // namespace qm::ui
