#pragma once
// The line rules in one pass over bytes in memory: where lines end, and what a section line
// and a value line are. Shared by the index (save_index.cpp) and the read-back check
// (read_back.cpp); templates, so that the per-line steps inline.
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

#include "core/save_index.h"

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#define QM_SSE2 1
#endif

// The scan's per-line steps are inlined whatever the compiler's size limits: a call per
// line costs more than the step.
#if defined(__GNUC__) || defined(__clang__)
#define QM_ALWAYS_INLINE inline __attribute__((always_inline))
#define QM_LAMBDA_INLINE __attribute__((always_inline))
#else
#define QM_ALWAYS_INLINE inline
#define QM_LAMBDA_INLINE
#endif

namespace qm::line_scan {

// Saves of many short lines spend their time per line, not per byte. Lines are found 64
// bytes at a time as a mask of their LFs, so finding the next line never waits for the
// work on the last one; a long line is left to memchr.

// Bit i set: data[i] is an LF, for the 64 bytes at `data`.
QM_ALWAYS_INLINE std::uint64_t lf_mask(const char* data) {
#ifdef QM_SSE2
    const __m128i lf = _mm_set1_epi8('\n');
    std::uint64_t mask = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * i));
        mask |= std::uint64_t{static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(chunk, lf)))}
                << (16 * i);
    }
    return mask;
#else
    std::uint64_t mask = 0;
    for (int i = 0; i < 64; ++i) mask |= std::uint64_t{data[i] == '\n'} << i;
    return mask;
#endif
}

inline std::uint64_t byte_swap(std::uint64_t v) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_bswap64(v);
#else
    std::uint64_t out = 0;
    for (int i = 0; i < 8; ++i, v >>= 8) out = (out << 8) | (v & 0xFF);
    return out;
#endif
}

// A run of ASCII digits: its length, and its first eight bytes as a big-endian number with
// zero bytes after the run. For runs of one length up to eight, the numbers order as the
// texts do.
struct DigitRun {
    std::size_t size = 0;
    std::uint64_t prefix = 0;
};

// The digits from `pos`, stopping at the first other byte before `limit`.
QM_ALWAYS_INLINE DigitRun digit_run(const char* data, std::size_t pos, std::size_t limit) {
    DigitRun run;
    if constexpr (std::endian::native == std::endian::little) {
        if (limit - pos >= 8) {
            // Eight bytes at once: a digit is a byte whose high half is 3 both as it is and
            // after adding 6. A carry out of a byte comes only from a non-digit, so it never
            // hides the first non-digit.
            std::uint64_t word;
            std::memcpy(&word, data + pos, 8);
            constexpr std::uint64_t high = 0xF0F0F0F0F0F0F0F0;
            const std::uint64_t other =
                ((word & high) | (((word + 0x0606060606060606) & high) >> 4)) ^ 0x3333333333333333;
            const auto digits = static_cast<std::size_t>(std::countr_zero(other)) / 8;
            if (digits < 8) word &= (std::uint64_t{1} << (8 * digits)) - 1;
            run.prefix = byte_swap(word);
            run.size = digits;
            if (digits < 8) return run;
        }
    }
    for (std::size_t at = pos + run.size; at < limit && data[at] >= '0' && data[at] <= '9'; ++at) {
        if (run.size < 8)
            run.prefix |= std::uint64_t{static_cast<unsigned char>(data[at])}
                          << (56 - 8 * run.size);
        ++run.size;
    }
    return run;
}

// One line by the line rules. Its content is the line without its trailing run of CR and
// LF. A section line's content is "[" name "]"; a value line's is digits "=" '"' value '"'.
template <class OnSection, class OnValue>
QM_ALWAYS_INLINE void scan_line(const char* data, std::size_t begin, std::size_t lf,
                                bool& in_section, OnSection& on_section, OnValue& on_value) {
    // Only CRs can stand before the line's one LF, or at the end of a last line.
    std::size_t content_end = lf;
    while (content_end > begin && data[content_end - 1] == '\r') --content_end;
    if (content_end - begin < 2) return;  // neither kind of line is shorter
    const char first = data[begin];
    const char last = data[content_end - 1];
    if (first == '[') {
        if (last != ']') return;
        in_section = true;
        on_section(std::string_view(data + begin + 1, content_end - begin - 2));
        return;
    }
    if (!in_section || last != '"') return;
    const DigitRun key = digit_run(data, begin, content_end);
    const std::size_t eq = begin + key.size;
    // At least one digit, and the quoted part after the "=" holds at least its two quotes.
    if (key.size == 0 || content_end - eq < 3 || data[eq] != '=' || data[eq + 1] != '"') return;
    on_value(std::string_view(data + begin, key.size),
             std::string_view(data + eq + 2, content_end - eq - 3), begin, key.prefix);
}

// A scan that tells nobody how far it is.
struct NoSteps {
    void operator()(std::size_t) const {}
};

// Calls on_section(name) for each section line and, after the first section line,
// on_value(key, value, line_begin, key_prefix) for each value line (key_prefix: the key's
// DigitRun prefix). A line ends at an LF; a last piece without one is a line too.
// on_step(scanned) is called as each index_step of bytes is passed. `in_section`: whether a
// section line came before the text (false for a whole file), and after it.
template <class OnSection, class OnValue, class OnStep = NoSteps>
void scan_lines(std::string_view text, bool& in_section, OnSection&& on_section, OnValue&& on_value,
                OnStep&& on_step = {}) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t begin = 0;
    std::size_t block = 0;
    std::size_t next_step = index_step;
    while (size - block >= 64) {
        if constexpr (!std::is_same_v<std::decay_t<OnStep>, NoSteps>) {
            if (block >= next_step) {
                on_step(block);
                next_step = block + index_step;
            }
        }
        std::uint64_t mask = lf_mask(data + block);
        if (mask == 0) {
            // A long line: memchr finds its end faster.
            const void* found = std::memchr(data + block + 64, '\n', size - block - 64);
            if (!found) {
                block = size;
                break;
            }
            block = static_cast<std::size_t>(static_cast<const char*>(found) - data) / 64 * 64;
            continue;
        }
        for (; mask != 0; mask &= mask - 1) {
            const std::size_t lf = block + static_cast<std::size_t>(std::countr_zero(mask));
            scan_line(data, begin, lf, in_section, on_section, on_value);
            begin = lf + 1;
        }
        block += 64;
    }
    for (std::size_t at = std::max(block, begin); at < size; ++at) {
        if (data[at] != '\n') continue;
        scan_line(data, begin, at, in_section, on_section, on_value);
        begin = at + 1;
    }
    if (begin < size) scan_line(data, begin, size, in_section, on_section, on_value);
}

}  // namespace qm::line_scan
