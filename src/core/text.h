#pragma once
// Small text helpers shared by the core and the window.
#include <string>
#include <string_view>

namespace qm {

// True for a code point with the Unicode White_Space property.
bool is_unicode_white_space(char32_t c);
// Removes Unicode white space from both ends of UTF-8 text (invalid bytes are kept).
std::string trim_white_space(std::string_view utf8);
// Decodes UTF-8, replacing every invalid sequence by U+FFFD; the result is valid UTF-8.
std::string utf8_lossy(std::string_view bytes);
bool is_valid_utf8(std::string_view bytes);
// Latin-1 bytes (one char per byte) to UTF-8, for class names and other save texts.
std::string latin1_to_utf8(std::string_view bytes);
std::string ascii_lower(std::string_view text);
// A short fixed-length name for a text: 16 lower-case hexadecimal digits of its 64-bit
// FNV-1a hash. Stable between runs and programs.
std::string hash_name(std::string_view bytes);
// Appends one code point (at most U+10FFFF) as UTF-8.
void append_utf8(std::string& out, char32_t c);
// UTF-16 (one code unit per wchar_t, as Windows keeps text) to UTF-8; an unpaired surrogate
// becomes U+FFFD.
std::string utf16_lossy(std::wstring_view utf16);
// Text read from disk made short enough to show: at most `limit` bytes of its beginning and
// end around "…", cut between code points; text within the limit is returned as it is.
std::string shortened_text(std::string_view utf8, std::size_t limit);
// True for text of one or more ASCII digits '0'–'9' and nothing else.
bool is_ascii_digits(std::string_view text);

}  // namespace qm
