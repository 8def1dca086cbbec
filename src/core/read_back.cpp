#include "core/read_back.h"

#include <algorithm>
#include <cstring>

#include "core/line_scan.h"

namespace qm {
namespace {

char ascii_upper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Whether `read`, upper-cased, is `wanted`.
bool same_upper(std::string_view read, std::string_view wanted) {
    if (read.size() != wanted.size()) return false;
    for (std::size_t i = 0; i < read.size(); ++i) {
        if (ascii_upper(read[i]) != wanted[i]) return false;
    }
    return true;
}

// Whether `read`, upper-cased, is the wanted value's bytes from `at` on (as many as it holds,
// and never more than the value has there). Overrides are written as upper-case hexadecimal:
// the file's value is upper-cased first.
bool same_part(std::string_view read, const ValueText& wanted, std::size_t at) {
    if (at < wanted.head.size()) {
        const std::size_t n = std::min(read.size(), wanted.head.size() - at);
        if (!same_upper(read.substr(0, n), wanted.head.substr(at, n))) return false;
        read.remove_prefix(n);
        at += n;
        if (read.empty()) return true;
    }
    return same_upper(read, wanted.rest.substr(at - wanted.head.size(), read.size()));
}

}  // namespace

ReadBackCheck::ReadBackCheck(const SaveDocument& doc, std::size_t line_head) {
    render_to(doc, [this](std::string_view piece) {
        if (!piece.empty()) pieces_.push_back(piece);
    });
    // The map's order is by section, then key, byte-wise: a section line finds its group and
    // a value line its entry by binary search.
    for (const auto& [where, over] : doc.overrides) {
        wanted_.emplace_back(where.first, where.second);
        values_.push_back(*find_value(doc, where.first, where.second));
    }
    matched_.assign(wanted_.size(), std::nullopt);
    group_begin_ = group_end_ = wanted_.size();
    // A line longer than its head never names a required or wanted section nor a wanted key.
    std::size_t longest = 0;
    for (std::string_view name : required_sections) longest = std::max(longest, name.size());
    for (const auto& [section, key] : wanted_)
        longest = std::max({longest, section.size(), key.size()});
    head_limit_ = std::max(line_head, longest + 3);
}

void ReadBackCheck::take(std::string_view chunk) {
    compare(chunk);
    const std::size_t first_lf = chunk.find('\n');
    if (first_lf == std::string_view::npos) {
        line_part(chunk);
        return;
    }
    std::size_t from = 0;
    if (open_.size != 0) {
        line_part(chunk.substr(0, first_lf));
        line_end();
        from = first_lf + 1;
    }
    const std::size_t last_lf = chunk.rfind('\n');
    scan(chunk.substr(from, last_lf + 1 - from));
    line_part(chunk.substr(last_lf + 1));
}

Status ReadBackCheck::finish() {
    if (open_.size != 0) line_end();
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

std::size_t ReadBackCheck::wanted_in_group(std::string_view key) const {
    const auto begin = wanted_.begin() + static_cast<std::ptrdiff_t>(group_begin_);
    const auto end = wanted_.begin() + static_cast<std::ptrdiff_t>(group_end_);
    const auto found = std::lower_bound(
        begin, end, key, [](const auto& entry, std::string_view k) { return entry.second < k; });
    if (found == end || found->second != key) return no_entry;
    return static_cast<std::size_t>(found - wanted_.begin());
}

void ReadBackCheck::on_value(std::string_view key, std::string_view value) {
    const std::size_t i = wanted_in_group(key);
    if (i == no_entry) return;
    // A later line of the key replaces an earlier.
    matched_[i] = value.size() == values_[i].size() && same_part(value, values_[i], 0);
}

// More of the open line. Its head is held; past the head only its end (the last byte other
// than CR, the CRs after it) and its value, when that is wanted, are followed.
void ReadBackCheck::line_part(std::string_view part) {
    if (part.empty()) return;
    const std::size_t last = part.find_last_not_of('\r');
    if (last == std::string_view::npos) {
        open_.trailing_crs += part.size();
    } else {
        open_.last = part[last];
        open_.trailing_crs = part.size() - last - 1;
    }
    if (open_.head.size() < head_limit_) {
        const std::string_view kept = part.substr(0, head_limit_ - open_.head.size());
        open_.head.append(kept);
        open_.size += kept.size();
        part.remove_prefix(kept.size());
        if (open_.head.size() == head_limit_) stream_value();
    }
    compare_value(part, open_.size - open_.value_at);
    open_.size += part.size();
}

// The head is full: a value line of a wanted key has its value compared from here on.
void ReadBackCheck::stream_value() {
    const std::string_view head = open_.head;
    if (!in_section_) return;
    std::size_t digits = 0;
    while (digits < head.size() && head[digits] >= '0' && head[digits] <= '9') ++digits;
    if (digits == 0 || digits + 2 > head.size() || head[digits] != '=' || head[digits + 1] != '"') {
        return;
    }
    open_.value_of = wanted_in_group(head.substr(0, digits));
    if (open_.value_of == no_entry) return;
    open_.value_at = digits + 2;
    compare_value(head.substr(open_.value_at), 0);
}

// The value's bytes from `at` on against the wanted one, upper-cased as same_value does;
// bytes past the wanted length are the line's end or make it too long (checked at its end).
void ReadBackCheck::compare_value(std::string_view part, std::size_t at) {
    if (open_.value_of == no_entry || !open_.value_same) return;
    const ValueText& wanted = values_[open_.value_of];
    if (at >= wanted.size()) return;
    open_.value_same = same_part(part.substr(0, wanted.size() - at), wanted, at);
}

// The open line's LF came (or the file ended): the line rules, as scan_line gives them.
void ReadBackCheck::line_end() {
    const std::size_t content = open_.size - open_.trailing_crs;
    if (content <= open_.head.size()) {
        scan(std::string_view(open_.head).substr(0, content));
    } else if (open_.head[0] == '[') {
        // A section too long to be required or wanted: no group of overrides.
        if (open_.last == ']') {
            in_section_ = true;
            group_begin_ = group_end_ = wanted_.size();
        }
    } else if (in_section_ && open_.last == '"' && open_.value_of != no_entry) {
        const std::size_t value_size = content - open_.value_at - 1;
        matched_[open_.value_of] = open_.value_same && value_size == values_[open_.value_of].size();
    }
    open_.head.clear();
    open_.size = open_.trailing_crs = open_.value_at = 0;
    open_.last = 0;
    open_.value_of = no_entry;
    open_.value_same = true;
}

}  // namespace qm
