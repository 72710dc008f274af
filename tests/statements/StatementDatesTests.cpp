// The date forms of a statement file.
#include <gtest/gtest.h>

#include <string>

#include "statements/StatementDates.h"

namespace {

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

} // namespace
