#pragma once
// The UI fonts in the ImGui atlas: the system's font for text (segoeui.ttf on Windows,
// fontconfig's sans-serif face on Linux; ImGui's own font where there is none), the program's
// own symbols (desktop/own_symbols.h), and, as text needs them, glyphs of the system's other
// fonts for characters the first lacks (ui/glyph_use.h notes them). The same face at
// heading_font_factor times the size is the second font.
#include <imgui.h>

namespace qm {

constexpr float heading_font_factor = 1.3f;

// The glyphs the atlas starts with: Basic Latin and Latin-1, Latin Extended-A, Greek,
// Cyrillic, General Punctuation (– …), Arrows (→) and the minus sign (−). Others are added
// when text shows them.
inline constexpr ImWchar ui_glyph_ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0370,
                                              0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F,
                                              0x2190, 0x21FF, 0x2212, 0x2212, 0};
// The heading font only draws the word "Edit": Basic Latin keeps its part of the atlas small.
inline constexpr ImWchar heading_glyph_ranges[] = {0x0020, 0x007E, 0};

void load_fonts(float pixel_size);

// Between frames, after ImGui::Render: when text drawn since the last call held characters
// the atlas lacks, adds those that some font has and builds the atlas again. True when it did:
// the renderer then uploads the atlas anew, and the frame is built again before it is drawn.
bool grow_fonts();

}  // namespace qm
