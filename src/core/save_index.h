#pragma once
// Where the sections and value lines of a save's bytes are, found in one pass: offsets into
// the bytes, nothing copied out of them. Each section keeps its keys in an order that a
// binary search can use. Offsets rather than pointers or views, so the index stays valid
// when the bytes are moved.
#include <cstddef>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// Where every value line below a section line begins, in file order, numbered from 0. Kept
// in blocks, so that the list never moves while it grows.
struct LineList {
    static constexpr std::size_t block_size = 4096;
    std::vector<std::vector<std::size_t>> blocks;
    std::size_t count = 0;
};

inline std::size_t line_begin(const LineList& lines, std::size_t line) {
    return lines.blocks[line / LineList::block_size][line % LineList::block_size];
}

// Value lines [first, end) of the LineList: those below one section line.
struct LineRun {
    std::size_t first = 0;
    std::size_t end = 0;
};

struct IndexedSection {
    std::size_t name_begin = 0;  // the name, in the first section line that gives it
    std::size_t name_size = 0;
    std::vector<LineRun> runs;  // one per section line with this name that has value lines
    // The section's lines in key order, one per distinct key (the last line of equal keys).
    // Empty when the keys of a single run already ascend: that run is the order then.
    std::vector<std::size_t> by_key;
    bool run_is_order = false;
};

struct SaveIndex {
    LineList lines;
    std::vector<IndexedSection> sections;  // by name, byte-wise
};

// Key order: shorter keys first, equal lengths byte-wise. Keys are digits, so keys written
// in ascending number order (the usual case) need no sorting.
inline bool key_less(std::string_view a, std::string_view b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

// Told as the index is built: the bytes scanned so far, every index_step of them.
using IndexProgress = std::function<void(std::size_t scanned)>;
inline constexpr std::size_t index_step = std::size_t{4} << 20;

SaveIndex build_index(std::string_view text, const IndexProgress& progress = {});

// The section with this name, or nothing.
const IndexedSection* find_section(const SaveIndex& index, std::string_view text,
                                   std::string_view name);
// The number of distinct keys of the section.
std::size_t key_count(const IndexedSection& section);
// Calls visit(line_begin) for each value line of the section, in file order.
template <class Visit>
void for_each_value_line(const SaveIndex& index, const IndexedSection& section, Visit&& visit) {
    for (const LineRun& run : section.runs)
        for (std::size_t line = run.first; line < run.end; ++line)
            visit(line_begin(index.lines, line));
}

// The line (numbered as in the LineList) holding the key's value: the last of equal keys.
std::optional<std::size_t> find_key(const SaveIndex& index, const IndexedSection& section,
                                    std::string_view text, std::string_view key);

// The key of the value line that begins at `line_begin`, and where its value and the whole
// line with its line end lie.
std::string_view line_key(std::string_view text, std::size_t line_begin);
struct ValueLineParts {
    std::size_t value_begin = 0;  // after the opening quote
    std::size_t value_end = 0;    // at the closing quote
    std::size_t line_end = 0;     // after the line end (the LF), or the end of the text
};
ValueLineParts value_line_parts(std::string_view text, std::size_t line_begin);

// One pass over the text by the line rules, without an index: whether each of `sections`
// occurs, and for each wanted (section, key) the value of its last value line, as a view
// into the text.
struct ScannedValues {
    std::vector<bool> seen;
    std::vector<std::optional<std::string_view>> values;
};
ScannedValues scan_values(std::string_view text, const std::vector<std::string_view>& sections,
                          const std::vector<std::pair<std::string_view, std::string_view>>& wanted);

}  // namespace qm
