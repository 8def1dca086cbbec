#include "core/save_index.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>
#include <unordered_map>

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

namespace qm {
namespace {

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

std::uint64_t byte_swap(std::uint64_t v) {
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
// on_step(scanned) is called as each index_step of bytes is passed.
template <class OnSection, class OnValue, class OnStep = NoSteps>
void scan_lines(std::string_view text, OnSection&& on_section, OnValue&& on_value,
                OnStep&& on_step = {}) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    bool in_section = false;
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

std::string_view name_of(const IndexedSection& section, std::string_view text) {
    return text.substr(section.name_begin, section.name_size);
}

// Whether a section's keys ascend so far in key order, and its last key.
struct KeyOrder {
    std::string_view last_key;  // empty: none yet
    std::uint64_t last_prefix = 0;
    bool ascending = true;
};

// Takes the next key of the section.
QM_ALWAYS_INLINE void add_key(KeyOrder& order, std::string_view key, std::uint64_t prefix) {
    if (!order.ascending) return;
    const std::string_view last = order.last_key;
    if (!last.empty()) {
        if (key.size() != last.size())
            order.ascending = key.size() > last.size();
        else if (prefix != order.last_prefix)
            order.ascending = prefix > order.last_prefix;
        else
            order.ascending = key.size() > 8 && last < key;  // equal first eight digits
    }
    order.last_key = key;
    order.last_prefix = prefix;
}

// A section while the index is built.
struct Building {
    IndexedSection section;
    KeyOrder order;
};

// Ends the current run; a run without value lines is dropped.
void close_run(Building& building, std::size_t end) {
    LineRun& run = building.section.runs.back();
    run.end = end;
    if (run.first == end) building.section.runs.pop_back();
}

// The key order of a section whose lines do not already give it: sorted, and of equal keys
// only the last line in the file.
std::vector<std::size_t> sorted_keys(const IndexedSection& section, const LineList& lines,
                                     std::string_view text, bool ascending) {
    std::vector<std::size_t> order;
    for (const LineRun& run : section.runs)
        for (std::size_t line = run.first; line < run.end; ++line) order.push_back(line);
    if (ascending) return order;  // several runs, keys ascending across them: no equal keys
    struct Keyed {
        std::string_view key;
        std::size_t line;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(order.size());
    for (const std::size_t line : order)
        keyed.push_back({line_key(text, line_begin(lines, line)), line});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return key_less(a.key, b.key); });
    order.clear();
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Equal keys stay in file order: the last of them wins.
        if (i + 1 < keyed.size() && keyed[i + 1].key == keyed[i].key) continue;
        order.push_back(keyed[i].line);
    }
    return order;
}

}  // namespace

SaveIndex build_index(std::string_view text, const IndexProgress& progress) {
    SaveIndex index;
    LineList& lines = index.lines;
    std::vector<Building> building;
    std::unordered_map<std::string_view, std::size_t> by_name;
    // The current section's key order and the line count are kept here, not in memory that
    // each line would have to write, and handed over at each section line.
    Building* current = nullptr;
    KeyOrder order;
    std::size_t count = 0;
    std::size_t* slot = nullptr;  // the next free place in the last block of `lines`
    std::size_t* slots_end = nullptr;
    scan_lines(
        text,
        [&](std::string_view name) {
            if (current) {
                close_run(*current, count);
                current->order = order;
            }
            const auto [it, added] = by_name.try_emplace(name, building.size());
            if (added) {
                Building& fresh = building.emplace_back();
                fresh.section.name_begin = static_cast<std::size_t>(name.data() - text.data());
                fresh.section.name_size = name.size();
            }
            current = &building[it->second];
            current->section.runs.push_back({count, count});
            order = current->order;
        },
        [&](std::string_view key, std::string_view, std::size_t begin, std::uint64_t prefix)
            QM_LAMBDA_INLINE {
                if (slot == slots_end) {
                    slot = lines.blocks.emplace_back(LineList::block_size).data();
                    slots_end = slot + LineList::block_size;
                }
                *slot++ = begin;
                ++count;
                add_key(order, key, prefix);
            },
        [&](std::size_t scanned) {
            if (progress) progress(scanned);
        });
    lines.count = count;
    if (current) {
        close_run(*current, count);
        current->order = order;
    }
    // The last block keeps only its lines.
    if (!lines.blocks.empty())
        lines.blocks.back().resize(LineList::block_size -
                                   static_cast<std::size_t>(slots_end - slot));

    index.sections.reserve(building.size());
    for (Building& b : building) {
        IndexedSection& section = index.sections.emplace_back(std::move(b.section));
        section.run_is_order = section.runs.size() == 1 && b.order.ascending;
        if (!section.run_is_order)
            section.by_key = sorted_keys(section, index.lines, text, b.order.ascending);
    }
    std::sort(index.sections.begin(), index.sections.end(),
              [&](const IndexedSection& a, const IndexedSection& b) {
                  return name_of(a, text) < name_of(b, text);
              });
    return index;
}

ScannedValues scan_values(
    std::string_view text, const std::vector<std::string_view>& sections,
    const std::vector<std::pair<std::string_view, std::string_view>>& wanted) {
    ScannedValues out;
    out.seen.assign(sections.size(), false);
    out.values.assign(wanted.size(), std::nullopt);
    // Wanted entries by section, then key: a section line finds its group, a value line its
    // entries, each by a binary search.
    std::vector<std::size_t> order(wanted.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return wanted[a] < wanted[b]; });
    auto group_begin = order.end();
    auto group_end = order.end();
    scan_lines(
        text,
        [&](std::string_view name) {
            for (std::size_t i = 0; i < sections.size(); ++i) {
                if (name == sections[i]) out.seen[i] = true;
            }
            group_begin = std::lower_bound(
                order.begin(), order.end(), name,
                [&](std::size_t entry, std::string_view n) { return wanted[entry].first < n; });
            group_end = std::upper_bound(
                group_begin, order.end(), name,
                [&](std::string_view n, std::size_t entry) { return n < wanted[entry].first; });
        },
        [&](std::string_view key, std::string_view value, std::size_t, std::uint64_t) {
            auto it = std::lower_bound(
                group_begin, group_end, key,
                [&](std::size_t entry, std::string_view k) { return wanted[entry].second < k; });
            for (; it != group_end && wanted[*it].second == key; ++it)
                out.values[*it] = value;  // a later line of the key replaces an earlier one
        });
    return out;
}

const IndexedSection* find_section(const SaveIndex& index, std::string_view text,
                                   std::string_view name) {
    const auto it = std::lower_bound(
        index.sections.begin(), index.sections.end(), name,
        [&](const IndexedSection& s, std::string_view n) { return name_of(s, text) < n; });
    return it != index.sections.end() && name_of(*it, text) == name ? &*it : nullptr;
}

std::size_t key_count(const IndexedSection& section) {
    return section.run_is_order ? section.runs.front().end - section.runs.front().first
                                : section.by_key.size();
}

std::optional<std::size_t> find_key(const SaveIndex& index, const IndexedSection& section,
                                    std::string_view text, std::string_view key) {
    const bool in_run = section.run_is_order;
    const std::size_t first = in_run ? section.runs.front().first : 0;
    const std::size_t count = key_count(section);
    const auto line_at = [&](std::size_t i) { return in_run ? first + i : section.by_key[i]; };
    const auto key_at = [&](std::size_t i) {
        return line_key(text, line_begin(index.lines, line_at(i)));
    };
    std::size_t low = 0;
    for (std::size_t n = count; n > 0;) {
        const std::size_t half = n / 2;
        if (key_less(key_at(low + half), key)) {
            low += half + 1;
            n -= half + 1;
        } else {
            n = half;
        }
    }
    if (low == count || key_at(low) != key) return std::nullopt;
    return line_at(low);
}

std::string_view line_key(std::string_view text, std::size_t line_begin) {
    std::size_t end = line_begin;
    while (text[end] != '=') ++end;  // a value line's key is followed by its "="
    return text.substr(line_begin, end - line_begin);
}

ValueLineParts value_line_parts(std::string_view text, std::size_t line_begin) {
    ValueLineParts parts;
    parts.value_begin = line_begin + line_key(text, line_begin).size() + 2;
    const void* found =
        std::memchr(text.data() + parts.value_begin, '\n', text.size() - parts.value_begin);
    const std::size_t lf =
        found ? static_cast<std::size_t>(static_cast<const char*>(found) - text.data())
              : text.size();
    parts.line_end = found ? lf + 1 : lf;
    std::size_t content_end = lf;
    while (text[content_end - 1] == '\r') --content_end;
    parts.value_end = content_end - 1;
    return parts;
}

}  // namespace qm
