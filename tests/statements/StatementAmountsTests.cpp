// The amounts of a statement file.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "statements/StatementAmounts.h"

namespace {

TEST(ParseAmount, FollowsTheRulesOfAtofWithAFullStop) {
    struct Case {
        const char* text;
        double expected;
    };
    const Case cases[] = {
        {"-12.50", -12.5}, {"12.50", 12.5},
        {"+7.5", 7.5},     {"  \t3.25", 3.25},
        {"1,234.56", 1},   {"0.000005", 0.000005},
        {".5", 0.5},       {"5.", 5},
        {"1e3", 1000},     {"1.5E-2", 0.015},
        {"2e", 2},         {"12abc", 12},
        {"", 0},           {"abc", 0},
        {"-", 0},          {".", 0},
        {"inf", 0},        {"nan", 0},
        {"0x10", 0},       {"1e-400", 0},
        {"\"12.5\"", 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ParseAmount(c.text)) << "text [" << c.text << "]";
    }
    EXPECT_EQ(HUGE_VAL, ParseAmount("1e400"));
    EXPECT_EQ(-HUGE_VAL, ParseAmount("-1e400"));
    EXPECT_EQ(HUGE_VAL, ParseAmount(("1" + std::string(400, '0')).c_str()));
    EXPECT_EQ(0, ParseAmount(("0." + std::string(400, '0') + "1").c_str()));
    EXPECT_EQ(0, ParseAmount(nullptr));
}

// The usual amounts take a shortcut past from_chars; the double must be the same to the last bit.
TEST(ParseAmount, PlainDecimalsGiveFromCharsResult) {
    std::mt19937 random(20100531);
    for (int n = 0; n < 20000; ++n) {
        std::string text = n % 2 ? "-" : "";
        const int whole = static_cast<int>(random() % 17);
        const int fraction = static_cast<int>(random() % 17);
        for (int i = 0; i < whole; ++i)
            text += static_cast<char>('0' + random() % 10);
        if (fraction > 0 || whole == 0)
            text += '.';
        for (int i = 0; i < std::max(fraction, whole == 0 ? 1 : 0); ++i)
            text += static_cast<char>('0' + random() % 10);
        const char* start = text.c_str() + (text[0] == '-' ? 1 : 0);
        double expected = 0;
        std::from_chars(start, text.c_str() + text.size(), expected, std::chars_format::general);
        if (text[0] == '-')
            expected = -expected;
        ASSERT_EQ(expected, ParseAmount(text.c_str())) << "text [" << text << "]";
        ASSERT_EQ(std::signbit(expected), std::signbit(ParseAmount(text.c_str()))) << "text [" << text << "]";
    }
}

} // namespace
