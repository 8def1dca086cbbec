// The system's fonts through fontconfig, which the program loads at run time. The test
// machine has fontconfig and DejaVu (the "gui" packages); with Noto CJK (the "smoke" packages)
// Chinese characters come from it.
#include <gtest/gtest.h>
#include <imgui.h>

#include <cmath>
#include <string>

#include "desktop/font_system.h"
#include "desktop/fonts.h"
#include "ui/glyph_use.h"

namespace qm {
namespace {

struct FontContext {
    FontContext() {
        ImGui::CreateContext();
        load_fonts(14.0f);
        ImGui::GetIO().Fonts->Build();
    }
    ~FontContext() { ImGui::DestroyContext(); }
    FontContext(const FontContext&) = delete;
    FontContext& operator=(const FontContext&) = delete;
    const ImFontAtlas& atlas() const { return *ImGui::GetIO().Fonts; }
    const ImFont& text() const { return *atlas().Fonts[0]; }
};

TEST(SystemFonts, TextAndHeadingFromTheSystemsFaceWithTheProgramsSymbols) {
    FontContext fonts;
    // Body and heading come from the same file, named after it; ImGui's built-in font is not
    // used. Each has the program's symbols merged into it.
    ASSERT_EQ(fonts.atlas().Fonts.Size, 2);
    ASSERT_EQ(fonts.atlas().ConfigData.Size, 4);
    const std::string body = fonts.atlas().ConfigData[0].Name;
    EXPECT_TRUE(body.ends_with(".ttf") || body.ends_with(".otf")) << body;
    EXPECT_EQ(std::string(fonts.atlas().ConfigData[2].Name), body);
    EXPECT_FLOAT_EQ(fonts.atlas().ConfigData[2].SizePixels, 14.0f * heading_font_factor);
    for (const ImWchar c : {0x2192, 0x00D7, 0x2026, 0x2013, 0x2212, 0x2713}) {
        EXPECT_NE(fonts.text().FindGlyphNoFallback(c), nullptr) << c;
    }
    EXPECT_EQ(fonts.text().FallbackChar, 0xFFFD);
    EXPECT_EQ(fonts.atlas().Fonts[1]->FallbackChar, 0xFFFD);
}

// Characters of other scripts are added as they are drawn: from the text face when it has them
// (DejaVu: Latin Extended-B, Hebrew), else from the face fontconfig finds for them, drawn as
// large as the text (a CJK face, scaled by its taller lines, would draw them smaller).
TEST(SystemFonts, AtlasGrowsWithTheCharactersDrawn) {
    FontContext fonts;
    const ImWchar beyond[] = {0x01C4, 0x05E9};  // Ǆ ש
    const ImWchar han[] = {0x5B58, 0x6863};     // 存档
    for (const ImWchar c : beyond) ASSERT_EQ(fonts.text().FindGlyphNoFallback(c), nullptr);
    const bool cjk_installed = !system_fonts().faces_for({han[0], han[1]}).empty();

    ui::note_text("\xC7\x84 \xD7\xA9 \xE5\xAD\x98\xE6\xA1\xA3 \xCD\xB8");  // Ǆ ש 存档 U+0378
    ASSERT_TRUE(grow_fonts());
    for (const ImWchar c : beyond) EXPECT_NE(fonts.text().FindGlyphNoFallback(c), nullptr) << c;
    for (const ImWchar c : han) {
        const ImFontGlyph* glyph = fonts.text().FindGlyphNoFallback(c);
        EXPECT_EQ(glyph != nullptr, cjk_installed) << c;
        if (glyph == nullptr) continue;
        // An ideograph is one em wide; DejaVu's em at 14 px line height is 14 × 2048 / 2384.
        EXPECT_NEAR(glyph->AdvanceX, 14.0f * 2048.0f / 2384.0f, 1.0f);
    }
    EXPECT_EQ(fonts.text().FindGlyphNoFallback(0x0378), nullptr);  // unassigned: no font has it
    EXPECT_EQ(fonts.text().FallbackChar, 0xFFFD);
    EXPECT_FALSE(grow_fonts());  // nothing new drawn since
}

}  // namespace
}  // namespace qm
