/*
 * Converts text between UTF-8, Latin-1 and UTF-16. All the UTF-8 readers rest on one strict
 * decoder, decode_one, which returns a sequence's length or 0 for malformed bytes. Callers differ
 * only in how they treat that 0: trimming keeps the byte as content, validation stops, and lossy
 * decoding writes U+FFFD and moves one byte on. append_utf8 is the single encoder behind every
 * conversion. hash_name and shortened_text serve file naming and display.
 */
#include "core/text.h"

#include <algorithm>
#include <cstdint>

namespace qm {
namespace {

// Decodes one well-formed UTF-8 sequence at `pos`; returns its length, or 0 when the bytes
// there are not a valid sequence (overlong forms, surrogates and values past U+10FFFF included).
std::size_t decode_one(std::string_view s, std::size_t pos, char32_t& out) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(s[i]); };
    // Callers keep pos < s.size(), so the lead byte always exists.
    const std::uint8_t b0 = byte(pos);
    if (b0 < 0x80) {
        out = b0;
        return 1;
    }
    std::size_t len = 0;
    char32_t c = 0;
    char32_t min = 0;
    // The lead byte fixes the length, its payload bits and the smallest code point allowed for
    // that length. Stray continuation bytes and bytes 0xF8 and up reach the final branch and give
    // 0.
    if ((b0 & 0xE0) == 0xC0) {
        len = 2, c = b0 & 0x1F, min = 0x80;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3, c = b0 & 0x0F, min = 0x800;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4, c = b0 & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off at the end of the text gives 0 before any byte past it is read.
    if (pos + len > s.size()) return 0;
    for (std::size_t i = 1; i < len; ++i) {
        const std::uint8_t b = byte(pos + i);
        if ((b & 0xC0) != 0x80) return 0;
        c = (c << 6) | (b & 0x3F);
    }
    // Example: C0 80 decodes to 0, which is below the two-byte minimum 0x80, so this overlong form
    // is refused; ED A0 80 gives 0xD800, a surrogate, and is refused too.
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
    out = c;
    return len;
}

}  // namespace

bool is_unicode_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

std::string trim_white_space(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        char32_t c = 0;
        const std::size_t len = decode_one(s, begin, c);
        // The scan stops at the first invalid byte, so leading garbage and everything after it is
        // kept.
        if (len == 0 || !is_unicode_white_space(c)) break;
        begin += len;
    }
    // Walk forward to find the end of the last non-white code point.
    std::size_t end = begin;
    std::size_t pos = begin;
    while (pos < s.size()) {
        char32_t c = 0;
        std::size_t len = decode_one(s, pos, c);
        const bool white = len != 0 && is_unicode_white_space(c);
        // An invalid byte counts as one byte of non-white content, so it moves `end` and is kept.
        if (len == 0) len = 1;
        pos += len;
        if (!white) end = pos;
    }
    // Text that is all white space leaves begin == size == end, so the result is empty.
    return std::string(s.substr(begin, end - begin));
}

std::string utf8_lossy(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t c = 0;
        const std::size_t len = decode_one(s, pos, c);
        if (len == 0) {
            // One replacement per bad byte. Example: E2 82 at the end of text gives two U+FFFD,
            // since 82 alone is not a valid lead byte.
            append_utf8(out, 0xFFFD);
            ++pos;
        } else {
            out.append(s.substr(pos, len));
            pos += len;
        }
    }
    return out;
}

bool is_valid_utf8(std::string_view s) {
    std::size_t pos = 0;
    while (pos < s.size()) {
        char32_t c = 0;
        const std::size_t len = decode_one(s, pos, c);
        if (len == 0) return false;
        pos += len;
    }
    return true;
}

std::string latin1_to_utf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // A Latin-1 byte's value is its code point, so 0xE9 becomes C3 A9.
    for (const char ch : bytes) append_utf8(out, static_cast<std::uint8_t>(ch));
    return out;
}

// No range check is made: the caller must keep c at or below U+10FFFF.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

std::string utf16_lossy(std::wstring_view utf16) {
    std::string out;
    out.reserve(utf16.size());
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const char32_t unit = static_cast<char32_t>(utf16[i]);
        // A high surrogate in the last position has no partner to test and falls through to
        // U+FFFD.
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size()) {
            const char32_t low = static_cast<char32_t>(utf16[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                // Example: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                append_utf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        // A lone surrogate, or (where wchar_t is wider) anything beyond 16 bits, is not UTF-16.
        append_utf8(out, (unit >= 0xD800 && unit <= 0xDFFF) || unit > 0xFFFF ? 0xFFFD : unit);
    }
    return out;
}

bool is_ascii_digits(std::string_view text) {
    // Empty text is rejected explicitly, because all_of is true on an empty range.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ascii_lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        // Only ASCII letters change; bytes of 0x80 and above are left as they are, so UTF-8 stays
        // valid.
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

std::string hash_name(std::string_view bytes) {
    // 64-bit FNV-1a as the header states: each byte is XORed in before the multiply.
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 0x100000001b3ULL;
    }
    std::string out(16, '0');
    // Digits are filled from the right, four bits at a time, so the most significant digit comes
    // first and short hashes keep their leading zeros.
    for (int i = 15; i >= 0; --i, hash >>= 4)
        out[static_cast<std::size_t>(i)] = "0123456789abcdef"[hash & 15];
    return out;
}

std::string shortened_text(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) return std::string(utf8);
    const auto continuation = [&](std::size_t i) {
        return i < utf8.size() && (static_cast<std::uint8_t>(utf8[i]) & 0xC0) == 0x80;
    };
    // The head keeps limit/2 bytes and the tail the rest, less any bytes needed to stop on a
    // code-point boundary. Example: limit 10 on 20 bytes gives head 5 and tail from 15, so 13
    // bytes with the three-byte ellipsis.
    std::size_t head = limit / 2;
    while (head > 0 && continuation(head)) --head;
    std::size_t tail = utf8.size() - (limit - limit / 2);
    while (continuation(tail)) ++tail;
    return std::string(utf8.substr(0, head)) + "\u2026" + std::string(utf8.substr(tail));
}

}  // namespace qm
