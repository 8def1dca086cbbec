# cmake -DFONT=own_symbols.ttf -DCHARS="00D7;2013;…" -DOUTPUT=own_symbols_data.cpp -P this file
# Writes the program's own symbol font (cut from DejaVu Sans by pyftsubset) as bytes, with the
# list of the characters it holds, into a C++ source (declared in desktop/own_symbols.h).
file(READ ${FONT} hex HEX)
string(LENGTH "${hex}" hex_length)
math(EXPR size "${hex_length} / 2")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
set(chars "")
foreach(char IN LISTS CHARS)
    string(APPEND chars "0x${char}, ")
endforeach()
file(WRITE ${OUTPUT} "// Generated at build time from DejaVu Sans (fonts-dejavu-core) by pyftsubset; its licence
// is in packaging/THIRD-PARTY-NOTICES.txt.
#include \"desktop/own_symbols.h\"

namespace qm {

extern const unsigned char own_symbols_font_data[] = {
    ${bytes}};
extern const std::size_t own_symbols_font_size = ${size};
extern const ImWchar own_symbol_chars[] = {${chars}0};

}  // namespace qm
")
