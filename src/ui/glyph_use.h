#pragma once
// Which characters the frame draws that the UI font lacks. The widgets note every text they
// draw; between frames the font code takes the characters it has not been asked for yet,
// finds them in the system's fonts and grows the atlas (desktop/fonts.h). Only the first
// font of the atlas, the one every text but the heading is drawn with, is asked.
#include <imgui.h>

#include <string_view>
#include <vector>

namespace qm::ui {

// Notes the characters of `text` (UTF-8, read as ImGui reads it) that the UI font has no
// glyph for.
void note_text(std::string_view text);
// The characters noted since the last call, each once for the whole run: one that no font
// has is not asked for again.
std::vector<ImWchar> take_missing_glyphs();
// Forgets what was asked for: the fonts were loaded anew.
void reset_glyph_use();

}  // namespace qm::ui
