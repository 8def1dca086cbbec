#pragma once
// What the font code asks of the system (fonts_posix.cpp, fonts_windows.cpp), as functions a
// test can stand in for.
#include <imgui.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace qm {

// A face in a font file whose bytes stay where they are for the rest of the run (mapped, or
// inside the program).
struct FontFace {
    const unsigned char* data = nullptr;
    std::size_t size = 0;
    int index = 0;     // the face within a collection (.ttc)
    std::string name;  // the file's name, as ImGui names the fonts it reads itself
};

// A face and the characters it is to draw.
struct FaceChars {
    FontFace face;
    std::vector<ImWchar> chars;
};

struct FontSystem {
    // The face for the UI's text, or nothing (ImGui's own font draws it then).
    std::function<std::optional<FontFace>()> ui_face;
    // Faces of the system's other fonts for as many of `chars` as some font has, in the order
    // they are to be tried; a character no font has is in none of them.
    std::function<std::vector<FaceChars>(const std::vector<ImWchar>& chars)> faces_for;
};

FontSystem system_fonts();  // the real one of this platform

// True when stb_truetype, ImGui's rasteriser, reads the face (ImGui asserts on one it
// cannot read instead of failing).
bool readable_face(const FontFace& face);
// Those of `chars` the face has a glyph for, in their order.
std::vector<ImWchar> chars_in_face(const FontFace& face, const std::vector<ImWchar>& chars);

// load_fonts and grow_fonts with `system` in place of the real one.
void load_fonts_with(FontSystem system, float pixel_size);

}  // namespace qm
