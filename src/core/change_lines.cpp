/*
 * Builds the one-line texts that describe pending changes: gold, a character's stat and class
 * changes, and item additions or removals. Every number passes through format_change_value, so 3.0
 * and 3 print alike as "3". gold_line puts spaces round the arrow; value_change and class_change
 * do not, since their texts are joined by character_line.
 */
#include "core/change_lines.h"

#include <array>
#include <charconv>
#include <cmath>

#include "core/save_model.h"

namespace qm {
namespace {

constexpr std::string_view arrow = "\xE2\x86\x92";  // U+2192
constexpr std::string_view times = "\xC3\x97";      // U+00D7

}  // namespace

std::string format_whole(double value) {
    if (std::isnan(value)) return "NaN";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    // For example, 2.5 becomes 2 and 3.5 becomes 4.
    double whole = std::nearbyint(value);  // default rounding: nearest, ties to even
    if (whole == 0) whole = 0.0;           // -0 and -0.4 print as 0
    std::array<char, 400> buffer;          // the largest binary64 has 309 digits
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), whole,
                                         std::chars_format::fixed, 0);
    (void)ec;  // cannot fail: the buffer holds any binary64 in fixed notation
    return std::string(buffer.data(), ptr);
}

std::string format_change_value(double value) {
    // Whole and non-finite values print with no fraction: 7.0 gives "7". Other values take the
    // shortest fixed form that reads back exactly: 0.1 gives "0.1".
    if (!std::isfinite(value) || value == std::nearbyint(value)) return format_whole(value);
    // A fraction needs at most 17 significant digits after up to 1074 leading zeros.
    std::array<char, 1100> buffer;
    const auto [ptr, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                         std::chars_format::fixed);
    // Should the fixed form not fit, the value is printed rounded to a whole number.
    if (ec != std::errc()) return format_whole(value);
    return std::string(buffer.data(), ptr);
}

std::string gold_line(double old_value, double new_value) {
    std::string line = "Gold: " + format_change_value(old_value);
    line += ' ';
    line += arrow;
    line += ' ';
    line += format_change_value(new_value);
    return line;
}

std::string value_change(std::string_view label, double old_value, double new_value) {
    std::string text(label);
    text += ' ';
    text += format_change_value(old_value);
    text += arrow;
    text += format_change_value(new_value);
    return text;
}

std::string class_change(std::string_view old_class, std::string_view new_class) {
    std::string text = "Class ";
    text += old_class;
    text += arrow;
    text += new_class;
    return text;
}

std::string character_line(std::size_t index, std::string_view class_name,
                           const std::vector<std::string>& changes) {
    std::string line = character_name(index);
    line += " (";
    line += class_name;
    line += "): ";
    // The separator goes only between texts, so an empty list leaves the line ending in ": ".
    for (std::size_t i = 0; i < changes.size(); ++i) {
        if (i > 0) line += ", ";
        line += changes[i];
    }
    return line;
}

std::string item_line(ItemMove move, std::uint64_t quantity, std::string_view name,
                      std::string_view id) {
    // Any move other than add is printed as "Remove".
    std::string line = move == ItemMove::add ? "Add " : "Remove ";
    line += std::to_string(quantity);
    line += ' ';
    line += times;
    line += ' ';
    line += name;
    line += " (id ";
    line += id;
    line += ')';
    return line;
}

}  // namespace qm
