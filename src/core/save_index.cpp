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

// A section's value lines while they are listed, body after body.
struct Listing {
    SectionLines lines;
    KeyOrder order;
};

// Adds the value lines of one body. A body holds no section line, so every line in it is
// below the section line. `on_step(at)` is told the position every index_step of bytes.
template <class OnStep>
void list_body(Listing& listing, std::string_view text, ByteSpan body, OnStep&& on_step) {
    bool in_section = true;
    line_scan::scan_lines(
        text.substr(body.begin, body.end - body.begin), in_section, [](std::string_view) {},
        [&](std::string_view key, std::string_view, std::size_t begin, std::uint64_t prefix)
            QM_LAMBDA_INLINE {
                listing.lines.begins.push_back(body.begin + begin);
                add_key(listing.order, key, prefix);
            },
        [&](std::size_t scanned) { on_step(body.begin + scanned); });
}

// The key order, where the lines do not already give it: sorted, and of equal keys only the
// last line in the file.
SectionLines finish_listing(Listing&& listing, std::string_view text) {
    SectionLines lines = std::move(listing.lines);
    lines.begins_are_order = listing.order.ascending;  // ascending: no equal keys either
    if (lines.begins_are_order) return lines;
    struct Keyed {
        std::string_view key;
        std::size_t begin;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(lines.begins.size());
    for (const std::size_t begin : lines.begins) keyed.push_back({line_key(text, begin), begin});
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const Keyed& a, const Keyed& b) { return key_less(a.key, b.key); });
    for (std::size_t i = 0; i < keyed.size(); ++i) {
        // Equal keys stay in file order: the last of them wins.
        if (i + 1 < keyed.size() && keyed[i + 1].key == keyed[i].key) continue;
        lines.by_key.push_back(keyed[i].begin);
    }
    return lines;
}

// Calls on_line(begin, end) for each line that begins with "[" (end: at its LF, or the end
// of the text), and on_step(at) every index_step of bytes. Only such a line can be a section
// line, and memchr finds them without looking at any other line.
template <class OnLine, class OnStep>
void bracket_lines(std::string_view text, OnLine&& on_line, OnStep&& on_step) {
    const char* const data = text.data();
    const std::size_t size = text.size();
    std::size_t at = 0;
    std::size_t next_step = index_step;
    while (at < size) {
        if (at >= next_step) {
            on_step(at);
            next_step = at + index_step;
        }
        const std::size_t stop = std::min(size, next_step);
        const void* found = std::memchr(data + at, '[', stop - at);
        if (!found) {
            at = stop;
            continue;
        }
        const auto bracket = static_cast<std::size_t>(static_cast<const char*>(found) - data);
        if (bracket > 0 && data[bracket - 1] != '\n') {
            at = bracket + 1;
            continue;
        }
        const void* lf = std::memchr(data + bracket, '\n', size - bracket);
        const std::size_t end =
            lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - data) : size;
        on_line(bracket, end);
        at = end + 1;
    }
}

// A section while the index is built; `listing` is set for those listed during the pass.
struct Building {
    IndexedSection section;
    std::optional<Listing> listing;
};

}  // namespace

SaveIndex build_index(std::string_view text, const IndexProgress& progress,
                      const std::vector<std::string_view>& list_now) {
    std::vector<Building> building;
    std::unordered_map<std::string_view, std::size_t> by_name;
    const auto step = [&](std::size_t at) {
        if (progress) progress(at);
    };
    Building* current = nullptr;
    std::size_t body_begin = 0;
    // The body of the current section ends where the next section line begins.
    const auto close_body = [&](std::size_t end) {
        if (!current || body_begin == end) return;
        const ByteSpan body{body_begin, end};
        current->section.bodies.push_back(body);
        if (current->listing) list_body(*current->listing, text, body, step);
    };
    bracket_lines(
        text,
        [&](std::size_t begin, std::size_t end) {
            bool in_section = false;
            const char* const data = text.data();
            const auto on_section = [&](std::string_view name) {
                close_body(begin);
                const auto [it, added] = by_name.try_emplace(name, building.size());
                if (added) {
                    Building& fresh = building.emplace_back();
                    fresh.section.name_begin = static_cast<std::size_t>(name.data() - data);
                    fresh.section.name_size = name.size();
                    if (std::find(list_now.begin(), list_now.end(), name) != list_now.end())
                        fresh.listing.emplace();
                }
                current = &building[it->second];
                body_begin = std::min(end + 1, text.size());
            };
            const auto on_value = [](std::string_view, std::string_view, std::size_t,
                                     std::uint64_t) {};
            line_scan::scan_line(data, begin, end, in_section, on_section, on_value);
        },
        [&](std::size_t at) {
            // A body being listed tells its own steps when it is closed.
            if (!current || !current->listing) step(at);
        });
    close_body(text.size());

    SaveIndex index;
    index.sections.reserve(building.size());
    for (Building& b : building) {
        IndexedSection& section = index.sections.emplace_back(std::move(b.section));
        if (b.listing) {  // no other thread sees the index yet
            section.lines->lines = finish_listing(std::move(*b.listing), text);
            section.lines->ready.store(true, std::memory_order_release);
        }
    }
    std::sort(index.sections.begin(), index.sections.end(),
              [&](const IndexedSection& a, const IndexedSection& b) {
                  return name_of(a, text) < name_of(b, text);
              });
    return index;
}

const SectionLines& section_lines(const IndexedSection& section, std::string_view text) {
    LazyLines& lazy = *section.lines;
    if (lazy.ready.load(std::memory_order_acquire)) return lazy.lines;
    const std::lock_guard<std::mutex> hold(lazy.making);
    if (!lazy.ready.load(std::memory_order_relaxed)) {
        Listing listing;
        for (const ByteSpan& body : section.bodies)
            list_body(listing, text, body, [](std::size_t) {});
        lazy.lines = finish_listing(std::move(listing), text);
        lazy.ready.store(true, std::memory_order_release);
    }
    return lazy.lines;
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
    line_scan::scan_lines(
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

std::size_t key_count(const IndexedSection& section, std::string_view text) {
    const SectionLines& lines = section_lines(section, text);
    return lines.begins_are_order ? lines.begins.size() : lines.by_key.size();
}

std::optional<std::size_t> find_key(const IndexedSection& section, std::string_view text,
                                    std::string_view key) {
    const SectionLines& lines = section_lines(section, text);
    const std::vector<std::size_t>& order = lines.begins_are_order ? lines.begins : lines.by_key;
    const auto found = std::lower_bound(
        order.begin(), order.end(), key,
        [&](std::size_t begin, std::string_view k) { return key_less(line_key(text, begin), k); });
    if (found == order.end() || line_key(text, *found) != key) return std::nullopt;
    return *found;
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
