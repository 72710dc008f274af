// The separator walk: field counting and the fields' ends with the quote rule.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "statements/FieldSeparators.h"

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

// The fields a separator outside quotes ends, as the walk finds them: field n runs from after
// separator n - 1 to separator n.
TEST(FindFieldEnds, GivesFieldsThatASeparatorEnds) {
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
        const std::string line = c.line;
        std::vector<LONG> ends(line.size() + 1);
        bool quoted = false;
        const LONG separators = FindFieldEnds(line.data(), line.size(), ',', ends.data(), quoted);
        const bool given = c.n >= 1 && c.n <= separators;
        EXPECT_EQ(c.expected != nullptr, given) << "line [" << c.line << "] field " << c.n;
        if (given && c.expected != nullptr) {
            const LONG from = c.n == 1 ? 0 : ends[c.n - 2] + 1;
            EXPECT_EQ(c.expected, line.substr(from, ends[c.n - 1] - from)) << "line [" << c.line << "] field " << c.n;
        }
    }
}

} // namespace
