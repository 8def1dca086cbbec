#pragma once
// Loads the UI font into the ImGui atlas at the given pixel size: segoeui.ttf on Windows,
// fontconfig's sans-serif face with U+2192 on Linux; falls back to ImGui's default font.
// The same face at heading_font_factor times the size is added as the second font.
#include <imgui.h>

namespace qm {

constexpr float heading_font_factor = 1.3f;

// Basic Latin and Latin-1, Latin Extended-A, Greek, Cyrillic (folder names in the Folder
// field), General Punctuation (– …), Arrows (→) and the minus sign (−).
inline constexpr ImWchar ui_glyph_ranges[] = {0x0020, 0x00FF, 0x0100, 0x017F, 0x0370,
                                              0x03FF, 0x0400, 0x04FF, 0x2000, 0x206F,
                                              0x2190, 0x21FF, 0x2212, 0x2212, 0};
// The heading font only draws the word "Edit": Basic Latin keeps its part of the atlas small.
inline constexpr ImWchar heading_glyph_ranges[] = {0x0020, 0x007E, 0};

void load_fonts(float pixel_size);

}  // namespace qm
