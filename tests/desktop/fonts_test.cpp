// The program's own symbols, the replacement mark and the atlas's growth, with stand-ins for
// the system's fonts.
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "desktop/font_system.h"
#include "desktop/fonts.h"
#include "desktop/own_symbols.h"
#include "ui/glyph_use.h"

namespace qm {
namespace {

struct AtlasContext {
    AtlasContext() { ImGui::CreateContext(); }
    ~AtlasContext() { ImGui::DestroyContext(); }
    AtlasContext(const AtlasContext&) = delete;
    AtlasContext& operator=(const AtlasContext&) = delete;
    const ImFont& text() const { return *ImGui::GetIO().Fonts->Fonts[0]; }
};

// With no system font at all (Wine without Segoe UI, Linux without fontconfig) the window's
// own symbols still show, and a character no font has shows as U+FFFD, not "?".
TEST(OwnSymbols, ShowWithoutAnySystemFontAndReplaceWhatNoFontHas) {
    AtlasContext context;
    load_fonts_with(FontSystem{}, 14.0f);
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
    for (const ImWchar* c = own_symbol_chars; *c; ++c) {
        EXPECT_NE(context.text().FindGlyphNoFallback(*c), nullptr) << std::hex << *c;
    }
    EXPECT_EQ(context.text().FallbackChar, 0xFFFD);
    EXPECT_EQ(context.text().FindGlyphNoFallback(0x5B58), nullptr);
}

// A character is asked of the system once: one no font has is not looked for again each frame.
TEST(FontGrowth, AsksTheSystemOnceAndBuildsNothingWhenNoFontHasIt) {
    AtlasContext context;
    std::vector<std::vector<ImWchar>> asked;
    FontSystem nothing;
    nothing.faces_for = [&asked](const std::vector<ImWchar>& chars) {
        asked.push_back(chars);
        return std::vector<FaceChars>{};
    };
    load_fonts_with(nothing, 14.0f);
    ASSERT_TRUE(ImGui::GetIO().Fonts->Build());
    EXPECT_FALSE(grow_fonts());                                        // nothing drawn yet
    ui::note_text("Folder \xE5\xAD\x98\xE6\xA1\xA3 \xE2\x86\x92 ok");  // 存档 →
    EXPECT_FALSE(grow_fonts());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], (std::vector<ImWchar>{0x5B58, 0x6863}));  // → is the program's own
    ui::note_text("\xE5\xAD\x98\xE6\xA1\xA3");
    EXPECT_FALSE(grow_fonts());
    EXPECT_EQ(asked.size(), 1u);
}

// Every character beyond ASCII in the program's own texts (string literals in src/) is one of
// its own symbols, so that none of them depends on a system font. A byte-order mark is read,
// never drawn.
TEST(OwnSymbols, CoverEveryCharacterOfTheProgramsTexts) {
    const std::set<ImWchar> own(
        own_symbol_chars, own_symbol_chars + std::char_traits<ImWchar>::length(own_symbol_chars));
    const std::regex literal(R"("(?:[^"\\\n]|\\.)*")");
    const std::regex escape(R"(\\u([0-9A-Fa-f]{4})|\\x([0-9A-Fa-f]{2}))");
    int files = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(
             std::filesystem::path(QUILLMERE_SOURCE_DIR) / "src")) {
        const std::string ext = entry.path().extension().string();
        if (ext != ".cpp" && ext != ".h") continue;
        ++files;
        std::ifstream in(entry.path(), std::ios::binary);
        std::string line;
        while (std::getline(in, line)) {
            // Code only: a comment is never drawn.
            const std::size_t comment = line.find("//");
            const std::string code = line.substr(0, comment);
            for (auto match = std::sregex_iterator(code.begin(), code.end(), literal);
                 match != std::sregex_iterator(); ++match) {
                // The literal's bytes, escapes decoded, read as UTF-8.
                std::string bytes;
                const std::string text = match->str();
                std::size_t at = 1;
                for (auto e = std::sregex_iterator(text.begin(), text.end(), escape);
                     e != std::sregex_iterator(); ++e) {
                    bytes += text.substr(at, static_cast<std::size_t>(e->position()) - at);
                    at = static_cast<std::size_t>(e->position() + e->length());
                    if ((*e)[1].matched) {
                        const unsigned long c = std::stoul((*e)[1].str(), nullptr, 16);
                        ImWchar w = static_cast<ImWchar>(c);
                        char out[8] = {};
                        ImTextStrToUtf8(out, sizeof out, &w, &w + 1);
                        bytes += out;
                    } else {
                        bytes += static_cast<char>(std::stoul((*e)[2].str(), nullptr, 16));
                    }
                }
                bytes += text.substr(at, text.size() - 1 - at);
                for (std::size_t i = 0; i < bytes.size();) {
                    unsigned int c = 0;
                    i += static_cast<std::size_t>(
                        ImTextCharFromUtf8(&c, bytes.data() + i, bytes.data() + bytes.size()));
                    if (c < 0x80 || c == 0xFEFF) continue;
                    EXPECT_TRUE(own.count(static_cast<ImWchar>(c)))
                        << entry.path() << ": U+" << std::hex << c << " in " << text;
                }
            }
        }
    }
    EXPECT_GT(files, 50);
}

}  // namespace
}  // namespace qm
