#include "core/save_index.h"

#include "core/line_scan.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <numeric>
#include <string>
#include <type_traits>
#include <unordered_map>

namespace qm {
namespace {

using line_scan::scan_lines;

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
    bool in_section = false;
    scan_lines(
        text, in_section,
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
    bool in_section = false;
    scan_lines(
        text, in_section,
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
