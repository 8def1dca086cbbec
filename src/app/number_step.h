#pragma once
// Stepping a number field without a keyboard (the controller's D-pad and triggers, the
// "−" and "+" buttons beside the field): the new text is one a player could have typed.
#include <cstdint>
#include <string>
#include <string_view>

namespace qm {

enum class NumberField {
    amount,   // gold, level, EXP, a stat: "40" sets, "+10" / "-5" add, blank leaves as it is
    quantity  // an item's quantity: a plain number from 1 to 99
};

// The text after stepping `text` by `delta`. An amount keeps its form: a blank or signed
// text stays an addition ("" +1 → "+1", "+1" −1 → "", "-5" +10 → "+5"), a plain number stays
// a value that is set and never goes below 0 ("40" +1 → "41"). A quantity stays within
// 1–99. A text that is not a whole number is left as it is.
std::string stepped_number(std::string_view text, std::int64_t delta, NumberField field);

}  // namespace qm
