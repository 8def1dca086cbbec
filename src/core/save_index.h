#pragma once
// Where the sections and value lines of a save's bytes are: offsets into the bytes, nothing
// copied out of them. Offsets rather than pointers or views, so the index stays valid when the
// bytes are moved. Finding the section lines is one pass at memchr's pace; the value lines of
// a section are listed, with their key order, when the section is first asked for (the ones
// named when the index is built, at once), so a large section nobody reads costs no work per
// line.
#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace qm {

// Bytes [begin, end) of the text.
struct ByteSpan {
    std::size_t begin = 0;
    std::size_t end = 0;
};

// The value lines of one section.
struct SectionLines {
    std::vector<std::size_t> begins;  // where each value line begins, in file order
    // Where the lines of the section's keys begin, in key order, one per distinct key (the
    // last line of equal keys). Empty when `begins` already is that order.
    std::vector<std::size_t> by_key;
    bool begins_are_order = true;
};

// A section's SectionLines, made once, by whichever thread first asks (`ready` tells the
// others they are there; `making` is held while they are made).
struct LazyLines {
    std::atomic<bool> ready{false};
    std::mutex making;
    SectionLines lines;
};

struct IndexedSection {
    std::size_t name_begin = 0;  // the name, in the first section line that gives it
    std::size_t name_size = 0;
    // What lies below each section line with this name, up to the next section line.
    std::vector<ByteSpan> bodies;
    std::unique_ptr<LazyLines> lines = std::make_unique<LazyLines>();
};

struct SaveIndex {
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

// `list_now`: sections whose value lines are listed during the pass (the ones every reader
// asks for), rather than when first asked for.
SaveIndex build_index(std::string_view text, const IndexProgress& progress = {},
                      const std::vector<std::string_view>& list_now = {});

// The section with this name, or nothing.
const IndexedSection* find_section(const SaveIndex& index, std::string_view text,
                                   std::string_view name);
// The section's value lines; `text` is the text the index was built from.
const SectionLines& section_lines(const IndexedSection& section, std::string_view text);
// The number of distinct keys of the section.
std::size_t key_count(const IndexedSection& section, std::string_view text);
// Calls visit(line_begin) for each value line of the section, in file order.
template <class Visit>
void for_each_value_line(const IndexedSection& section, std::string_view text, Visit&& visit) {
    for (const std::size_t begin : section_lines(section, text).begins) visit(begin);
}

// Where the line holding the key's value begins: the last of equal keys.
std::optional<std::size_t> find_key(const IndexedSection& section, std::string_view text,
                                    std::string_view key);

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
