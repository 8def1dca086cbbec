#include "core/read_back.h"

#include <algorithm>
#include <cstring>

#include "core/line_scan.h"
#include "os/memory.h"

namespace qm {
namespace {

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Overrides are written as upper-case hexadecimal: the file's value is upper-cased first.
bool same_value(std::string_view read, const std::string& wanted) {
    if (read.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (ascii_upper(read[i]) != wanted[i]) return false;
    }
    return true;
}

}  // namespace

ReadBackCheck::ReadBackCheck(const SaveDocument& doc) {
    render_to(doc, [this](std::string_view piece) {
        if (!piece.empty()) pieces_.push_back(piece);
    });
    // The map's order is by section, then key, byte-wise: a section line finds its group and
    // a value line its entry by binary search.
    for (const auto& [where, value] : doc.overrides) {
        wanted_.emplace_back(where.first, where.second);
        values_.push_back(&value);
    }
    matched_.assign(wanted_.size(), std::nullopt);
    group_begin_ = group_end_ = wanted_.size();
}

void ReadBackCheck::take(std::string_view chunk) {
    compare(chunk);
    const std::size_t last_lf = chunk.rfind('\n');
    if (last_lf == std::string_view::npos) {
        // A line longer than a chunk (a storage value of many megabytes): grown by doubling,
        // in large pages where the system has them, as a whole file's buffer would be.
        if (carry_.capacity() < carry_.size() + chunk.size()) {
            std::string grown;  // fresh, so that it gets the large pages
            os::reserve_bytes(grown, std::max(carry_.size() + chunk.size(), 2 * carry_.capacity()));
            grown.append(carry_);
            carry_.swap(grown);
        }
        carry_.append(chunk);
        return;
    }
    std::size_t from = 0;
    if (!carry_.empty()) {
        const std::size_t first_lf = chunk.find('\n');
        carry_.append(chunk.substr(0, first_lf));
        scan(carry_);  // a line without its LF scans as the same line with it
        carry_.clear();
        from = first_lf + 1;
    }
    scan(chunk.substr(from, last_lf + 1 - from));
    carry_.assign(chunk.substr(last_lf + 1));
}

Status ReadBackCheck::finish() {
    if (!carry_.empty()) scan(carry_);
    carry_.clear();
    if (auto missing = missing_section_message([this](std::string_view name) {
            const auto at = std::find(required_sections.begin(), required_sections.end(), name);
            return seen_[static_cast<std::size_t>(at - required_sections.begin())];
        })) {
        return fail("Read-back check failed: " + *missing);
    }
    const bool all_matched = std::all_of(matched_.begin(), matched_.end(),
                                         [](const std::optional<bool>& m) { return m && *m; });
    if (!same_ || piece_ != pieces_.size() || !all_matched) return fail(read_back_mismatch);
    return success();
}

void ReadBackCheck::compare(std::string_view chunk) {
    while (same_ && !chunk.empty()) {
        if (piece_ == pieces_.size()) {
            same_ = false;  // longer than the rendering
            return;
        }
        const std::string_view due = pieces_[piece_].substr(offset_);
        const std::size_t n = std::min(due.size(), chunk.size());
        same_ = std::memcmp(due.data(), chunk.data(), n) == 0;
        chunk.remove_prefix(n);
        offset_ += n;
        if (offset_ == pieces_[piece_].size()) {
            ++piece_;
            offset_ = 0;
        }
    }
}

void ReadBackCheck::scan(std::string_view lines) {
    line_scan::scan_lines(
        lines, in_section_,
        [this](std::string_view name) {
            for (std::size_t i = 0; i < required_sections.size(); ++i) {
                if (name == required_sections[i]) seen_[i] = true;
            }
            const auto by_section = [](const auto& entry, std::string_view n) {
                return entry.first < n;
            };
            const auto first = std::lower_bound(wanted_.begin(), wanted_.end(), name, by_section);
            auto last = first;
            while (last != wanted_.end() && last->first == name) ++last;
            group_begin_ = static_cast<std::size_t>(first - wanted_.begin());
            group_end_ = static_cast<std::size_t>(last - wanted_.begin());
        },
        [this](std::string_view key, std::string_view value, std::size_t, std::uint64_t) {
            on_value(key, value);
        });
}

void ReadBackCheck::on_value(std::string_view key, std::string_view value) {
    const auto begin = wanted_.begin() + static_cast<std::ptrdiff_t>(group_begin_);
    const auto end = wanted_.begin() + static_cast<std::ptrdiff_t>(group_end_);
    const auto found = std::lower_bound(
        begin, end, key, [](const auto& entry, std::string_view k) { return entry.second < k; });
    if (found == end || found->second != key) return;
    const auto i = static_cast<std::size_t>(found - wanted_.begin());
    matched_[i] = same_value(value, *values_[i]);  // a later line of the key replaces an earlier
}

}  // namespace qm
