// The reader's text routines: field counting and splitting with the quote rule, quote removal, and
// the date and amount forms of a statement file.
#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

#include "statements/StatementText.h"

namespace {

TEST(CountFields, CountsSeparatorsOutsideQuotes) {
    struct Case {
        const char* text;
        char separator;
        bool inQuotesBefore;
        LONG expected;
        bool inQuotesAfter;
    };
    const Case cases[] = {
        {"", ',', false, 1, false},
        {"a", ',', false, 1, false},
        {"a,b,c", ',', false, 3, false},
        {",,", ',', false, 3, false},
        {"\"a,b\",c", ',', false, 2, false},
        // Every quote toggles: a doubled quote is no escape.
        {"\"a\"\"b,c\",d", ',', false, 2, false},
        {"\"a\"\",b\",d", ',', false, 2, false},
        {"a\"\",b", ',', false, 2, false},
        // A field left open by a quote is not counted.
        {"a,\"b,c", ',', false, 1, true},
        {"a,b,\"", ',', false, 2, true},
        // The state carries over from the caller.
        {"a,b\",c", ',', true, 2, false},
        {"", ',', true, 0, true},
        {"a;b,c", ';', false, 2, false},
    };
    for (const Case& c : cases) {
        bool inQuotes = c.inQuotesBefore;
        EXPECT_EQ(c.expected, CountFields(c.text, c.separator, inQuotes)) << "text [" << c.text << "]";
        EXPECT_EQ(c.inQuotesAfter, inQuotes) << "text [" << c.text << "]";
    }
}

TEST(CountFields, NullTextGivesZero) {
    bool inQuotes = false;
    EXPECT_EQ(0, CountFields(nullptr, ',', inQuotes));
    EXPECT_FALSE(inQuotes);
}

TEST(GetField, GivesFieldsThatASeparatorEnds) {
    struct Case {
        const char* line;
        LONG n;
        const char* expected; // null: no value
    };
    const Case cases[] = {
        {"a,b,c", 1, "a"},
        {"a,b,c", 2, "b"},
        // The last field is never given: no separator ends it.
        {"a,b,c", 3, nullptr},
        {"a,b,c,", 3, "c"},
        {"a,,c", 2, ""},
        {"", 1, nullptr},
        {"a,b", 0, nullptr},
        {"a,b", -1, nullptr},
        // Quotes stay as they stand; a separator inside them does not count.
        {"\"a,b\",c,", 1, "\"a,b\""},
        {"\"a,b\",c,", 2, "c"},
        {"x\"y,z\"w,v", 1, "x\"y,z\"w"},
        {"\"open,field,", 1, nullptr},
        {"a\rb,c\r", 1, "a\rb"},
    };
    for (const Case& c : cases) {
        std::optional<CString> field = GetField(c.line, ',', c.n);
        if (c.expected == nullptr) {
            EXPECT_FALSE(field.has_value()) << "line [" << c.line << "] field " << c.n;
        } else {
            ASSERT_TRUE(field.has_value()) << "line [" << c.line << "] field " << c.n;
            EXPECT_STREQ(c.expected, *field) << "line [" << c.line << "] field " << c.n;
        }
    }
    EXPECT_FALSE(GetField(nullptr, ',', 1).has_value());
}

TEST(GetField, CutsALongFieldTo511Characters) {
    for (size_t length : {510u, 511u, 512u, 3000u}) {
        std::string line = std::string(length, 'x') + ",next,";
        std::optional<CString> field = GetField(line.c_str(), ',', 1);
        ASSERT_TRUE(field.has_value());
        EXPECT_EQ(static_cast<LONG>(std::min<size_t>(length, 511)), field->GetLength())
            << "length " << length;
        std::optional<CString> next = GetField(line.c_str(), ',', 2);
        ASSERT_TRUE(next.has_value());
        EXPECT_STREQ("next", *next);
    }
}

TEST(StripQuotes, RemovesOneEnclosingPair) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"\"abc\"", "abc"},
        {"\"\"", ""},
        {"\"", ""},
        {"\"\"abc\"\"", "\"abc\""},
        {"\"1,234.56\"", "1,234.56"},
        // Both the first and the last quote must stand at the ends.
        {"a\"bc\"", "a\"bc\""},
        {"\"ab\"c", "\"ab\"c"},
        {" \"abc\"", " \"abc\""},
        {"\"a\"b\"", "a\"b"},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        StripQuotes(text);
        EXPECT_STREQ(c.expected, text) << "text [" << c.text << "]";
    }
}

TEST(ParseDate, ReadsBothFormsAndNothingElse) {
    struct Case {
        const char* text;
        DATE expected;
    };
    const Case cases[] = {
        {"31/05/2010", 40329},
        {"2010-05-31", 40329},
        {"\"31/05/2010", 40329},
        {"\"2010-05-31", 40329},
        {"31//05///2010", 40329},
        {"/31/05/2010/", 40329},
        {"1/5/2010", 40299},
        {" 31/ 5/ 2010", 40329},
        {"31/05/2010 extra", 40329},
        {"01/01/1900", 2},
        {"", 0},
        {"not a date", 0},
        {"31/05", 0},
        {"2010-05", 0},
        // A part too large for the calendar's 16-bit fields must not wrap round into a valid one.
        {"99999999999/05/2010", 0},
        {"65567/05/2010", 0},
        {"31/65541/2010", 0},
        // A first-form date on or before 30 December 1899 stands when the second form has none.
        {"30/12/1899", 0},
        {"29/12/1899", -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, ParseDate(c.text)) << "text [" << c.text << "]";
    }
    EXPECT_EQ(0, ParseDate(nullptr));
}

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
