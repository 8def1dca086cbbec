#include "app/number_step.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "app/change_form.h"
#include "app/items.h"
#include "core/text.h"

namespace qm {
namespace {

std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    constexpr std::int64_t max = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t min = std::numeric_limits<std::int64_t>::min();
    if (b > 0 && a > max - b) return max;
    if (b < 0 && a < min - b) return min;
    return a + b;
}

std::string stepped_amount(std::string_view text, std::int64_t delta) {
    const ParsedAmount parsed = parse_amount(text);
    if (parsed.kind == ParsedAmount::Kind::invalid) return std::string(text);
    if (parsed.kind == ParsedAmount::Kind::edit && parsed.edit.mode == AmountEdit::Mode::set) {
        return std::to_string(std::max<std::int64_t>(saturating_add(parsed.edit.amount, delta), 0));
    }
    // An addition, or a blank field, which adds nothing; adding nothing is a blank field.
    const std::int64_t start = parsed.kind == ParsedAmount::Kind::edit ? parsed.edit.amount : 0;
    const std::int64_t sum = saturating_add(start, delta);
    if (sum == 0) return "";
    // Appended rather than "+" + …: GCC 12 at -O3 warns falsely of overlapping copies there.
    std::string stepped = sum > 0 ? "+" : "";
    stepped += std::to_string(sum);
    return stepped;
}

std::string stepped_quantity(std::string_view text, std::int64_t delta) {
    constexpr std::int64_t lowest = 1;
    constexpr std::int64_t highest = 99;
    const std::optional<std::uint64_t> quantity = parse_quantity(text);
    if (!quantity && !trim_white_space(text).empty()) return std::string(text);
    // A blank field steps from nothing; a quantity beyond the range steps from its end.
    const std::int64_t start =
        quantity ? static_cast<std::int64_t>(std::min<std::uint64_t>(*quantity, highest + 1)) : 0;
    return std::to_string(std::clamp(saturating_add(start, delta), lowest, highest));
}

}  // namespace

std::string stepped_number(std::string_view text, std::int64_t delta, NumberField field) {
    return field == NumberField::amount ? stepped_amount(text, delta)
                                        : stepped_quantity(text, delta);
}

}  // namespace qm
