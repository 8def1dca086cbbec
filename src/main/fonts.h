#pragma once
// Loads the UI font into the ImGui atlas at the given pixel size: segoeui.ttf on Windows,
// fontconfig's sans-serif face with U+2192 on Linux; falls back to ImGui's default font.
// The same face at heading_font_factor times the size is added as the second font.
namespace qm {

constexpr float heading_font_factor = 1.3f;

void load_fonts(float pixel_size);

}  // namespace qm
