#pragma once
// Loads the UI font into the ImGui atlas at the given pixel size: segoeui.ttf on Windows,
// fontconfig's sans-serif face with U+2192 on Linux; falls back to ImGui's default font.
namespace qm {

void load_fonts(float pixel_size);

}  // namespace qm
