#pragma once
// The program's own symbols (… − → × – and the like, and U+FFFD, the mark of a character no
// font has) as a small font inside the program, so that they never depend on a system font:
// DejaVu Sans cut to these characters at build time (src/desktop/CMakeLists.txt lists them).
#include <imgui.h>

#include <cstddef>

namespace qm {

extern const unsigned char own_symbols_font_data[];
extern const std::size_t own_symbols_font_size;
// The characters the font holds, ending in 0.
extern const ImWchar own_symbol_chars[];

}  // namespace qm
