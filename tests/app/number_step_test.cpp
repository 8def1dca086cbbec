// Number fields stepped without a keyboard give the texts a player would type.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "app/change_form.h"
#include "app/items.h"
#include "app/number_step.h"

namespace qm {
namespace {

struct Step {
    const char* text;
    std::int64_t delta;
    const char* stepped;
};

void expect_steps(const std::vector<Step>& steps, NumberField field) {
    for (const Step& s : steps) {
        EXPECT_EQ(stepped_number(s.text, s.delta, field), s.stepped)
            << "'" << s.text << "' " << s.delta;
    }
}

TEST(NumberStep, AmountsKeepTheirForm) {
    expect_steps(
        {
            // A blank field adds; adding nothing is a blank field again.
            {"", 1, "+1"},
            {"", -1, "-1"},
            {"  ", 10, "+10"},
            {"+1", -1, ""},
            {"+9", 1, "+10"},
            {"+5", -10, "-5"},
            {"-5", 10, "+5"},
            {" +12 ", 1, "+13"},
            {"-0", 1, "+1"},
            // A value that is set stays one, and never below 0.
            {"40", 1, "41"},
            {"40", -10, "30"},
            {"3", -10, "0"},
            {"0", -1, "0"},
            {"007", 1, "8"},
            // At the ends of the range the value stops there.
            {"+9223372036854775800", 10, "+9223372036854775807"},
            {"-9223372036854775800", -10, "-9223372036854775808"},
            {"9223372036854775807", 1, "9223372036854775807"},
            // Anything else stays as it is.
            {"abc", 1, "abc"},
            {"1.5", 1, "1.5"},
            {"1e2", 10, "1e2"},
            {"+", 1, "+"},
            {"99999999999999999999", 1, "99999999999999999999"},
        },
        NumberField::amount);
}

TEST(NumberStep, QuantitiesStayWithin1To99) {
    expect_steps(
        {
            {"1", 1, "2"},
            {"1", -1, "1"},
            {"95", 10, "99"},
            {"99", 1, "99"},
            {"", 1, "1"},
            {"", 10, "10"},
            {"0", 1, "1"},
            {"+7", 1, "8"},
            {"100", -1, "99"},
            {"500", -10, "90"},
            {"2.5", 1, "2.5"},
            {"-5", 1, "-5"},
            {" 12 ", -1, "11"},
        },
        NumberField::quantity);
}

// Every stepped amount is one the form reads; every stepped quantity one "Add" accepts.
TEST(NumberStep, SteppedTextsAreValidInput) {
    std::string amount;
    std::string quantity = "1";
    for (const std::int64_t delta : {1, 10, -1, -10, -10, -10, 1, 10, 10, 10, 10, 10, 10, 10}) {
        amount = stepped_number(amount, delta, NumberField::amount);
        EXPECT_NE(parse_amount(amount).kind, ParsedAmount::Kind::invalid) << amount;
        quantity = stepped_number(quantity, delta * 3, NumberField::quantity);
        const auto read = parse_quantity(quantity);
        ASSERT_TRUE(read) << quantity;
        EXPECT_GE(*read, 1u);
        EXPECT_LE(*read, 99u);
    }
}

}  // namespace
}  // namespace qm
