// The system's font through fontconfig, which the program loads at run time.
#include <gtest/gtest.h>
#include <imgui.h>

#include <string>

#include "desktop/fonts.h"

namespace qm {
namespace {

TEST(Fonts, SystemFaceForTextAndHeading) {
    ImGui::CreateContext();
    load_fonts(14.0f);
    const ImFontAtlas& atlas = *ImGui::GetIO().Fonts;
    // The test machine has fontconfig and DejaVu (the "gui" packages): the body and the
    // heading come from the same file, named after it; ImGui's built-in font is not used.
    ASSERT_EQ(atlas.ConfigData.Size, 2);
    const std::string body = atlas.ConfigData[0].Name;
    EXPECT_TRUE(body.ends_with(".ttf") || body.ends_with(".otf")) << body;
    EXPECT_EQ(std::string(atlas.ConfigData[1].Name), body);
    EXPECT_FLOAT_EQ(atlas.ConfigData[1].SizePixels, 14.0f * heading_font_factor);
    // The program's own characters beyond ASCII are drawn, not replaced by "?".
    ImGui::GetIO().Fonts->Build();
    for (const ImWchar c : {0x2192, 0x00D7, 0x2026, 0x2013, 0x2212}) {
        EXPECT_NE(atlas.Fonts[0]->FindGlyphNoFallback(c), nullptr) << c;
    }
    ImGui::DestroyContext();
}

}  // namespace
}  // namespace qm
