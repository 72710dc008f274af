// The command-line host's batch file reader: RFC 4180 records, header names, and the values it
// refuses with the place of the problem.
#include "BatchCsv.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

using dorvnet::InputError;
using dorvnet::ParseBatch;
using dorvnet::ParseCsv;

TEST(BatchCsv, SplitsRecordsTheRfc4180Way) {
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> records;
    } cases[] = {
        {"a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
        {"a,b\n1,2", {{"a", "b"}, {"1", "2"}}},               // LF ends, no final line end
        {"a\n\"x,y\"\n", {{"a"}, {"x,y"}}},                   // separator inside quotes
        {"a\n\"say \"\"hi\"\"\"\n", {{"a"}, {"say \"hi\""}}}, // doubled quote
        {"a,b\n\"two\nlines\",z\n", {{"a", "b"}, {"two\nlines", "z"}}},
        {"a,b\n,\n", {{"a", "b"}, {"", ""}}}, // empty fields still make a record
        {"a\n\n\nb\n", {{"a"}, {"b"}}},       // blank lines are no records
        {"a\n\"\"\n", {{"a"}, {""}}},         // an empty quoted field is a record
        {"a\rb\n1\n", {{"a\rb"}, {"1"}}},       // a carriage return alone ends nothing
    };
    for (const Case& c : cases)
        EXPECT_EQ(ParseCsv(c.text, "t.csv"), c.records) << c.text;
}

// The column in these messages counts fields, not characters: in 1,"open the quote is the third
// character but the place given is column 2.
TEST(BatchCsv, NamesThePlaceOfMalformedQuoting) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"a,b\n1,\"open\n", "t.csv:2: column 2: a double quote is never closed"},
        {"a\n\"x\"y\n", "t.csv:2: column 1: text after the closing double quote of a field"},
        {"a,b\n1,x\"y\n", "t.csv:2: column 2: a double quote inside an unquoted field"},
    };
    for (const Case& c : cases) {
        try {
            ParseCsv(c.text, "t.csv");
            // Records a failure without ending the test, so the later cases still run. Without it
            // a text that is wrongly accepted would pass unnoticed, as no exception reaches the
            // handler.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const InputError& e) {
            // Compares the characters; EXPECT_EQ on two char pointers would compare addresses.
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(BatchCsv, ReadsColumnsInAnyOrderAndLeavesMissingOnesAbsent) {
    auto payments = ParseBatch("PayeeAccountName,Amount\r\n\"SMITH, J\",12.34\r\nJONES,\r\n", "b.csv");
    ASSERT_EQ(payments.size(), 2u);
    EXPECT_EQ(payments[0].payeeAccountName, "SMITH, J");
    EXPECT_EQ(payments[0].amount, 12.34);
    EXPECT_EQ(payments[0].line, 2);
    EXPECT_FALSE(payments[0].payerSortCode.has_value());
    EXPECT_FALSE(payments[0].hasRti);
    EXPECT_EQ(payments[1].amount, 0.0); // an empty amount is zero pounds
    EXPECT_EQ(payments[1].line, 3);

    // The flag takes any 32-bit whole number; either RTI column alone makes the batch one with RTI.
    auto rti = ParseBatch("UsesRti\n1\n2147483647\n-2147483648\n", "b.csv");
    ASSERT_EQ(rti.size(), 3u);
    EXPECT_TRUE(rti[0].hasRti);
    EXPECT_EQ(rti[0].usesRti, 1);
    EXPECT_EQ(rti[1].usesRti, 2147483647);
    EXPECT_EQ(rti[2].usesRti, -2147483647 - 1);
    auto reference = ParseBatch("RtiReference\n/AB1\n", "b.csv");
    ASSERT_EQ(reference.size(), 1u);
    EXPECT_TRUE(reference[0].hasRti);
    EXPECT_EQ(reference[0].rtiReference, "/AB1");

    // UTF-8 at the ends of each length and beside the surrogates: U+007F, U+0080, U+07FF, U+0800,
    // U+D7FF, U+E000, U+FFFF, U+10000 and U+10FFFF.
    const std::string edges = "\x7F\xC2\x80\xDF\xBF\xE0\xA0\x80\xED\x9F\xBF\xEE\x80\x80\xEF\xBF\xBF"
                              "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF";
    auto texts = ParseBatch("Details\n" + edges + "\n", "b.csv");
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].details, edges);
}

// Amounts are decimal numbers, blanks allowed around them, grouped by commas as a spreadsheet
// formats them; nothing that strtod alone would also take (hexadecimal, infinity, a number cut short).
TEST(BatchCsv, ReadsAmountsAsDecimalNumbers) {
    struct Case {
        const char* text;
        std::optional<double> amount;
    } cases[] = {
        {"12.34", 12.34},
        {"  5", 5.0},
        {"5 ", 5.0},
        {"\t5.5\t", 5.5},
        {"-12.50", -12.5},
        {"+7", 7.0},
        {"1e3", std::nullopt},
        {"1E3", std::nullopt},
        {"12.345", std::nullopt},
        {"12.340", std::nullopt},
        {"0.125", std::nullopt},
        {"12.3", 12.3},
        {"12.05", 12.05},
        {".5", 0.5},
        {"5.", 5.0},
        {"1,100.50", 1100.5},
        {"-12,000", -12000.0},
        {"1,234,567.89", 1234567.89},
        {"0x10", std::nullopt},
        {"inf", std::nullopt},
        {"nan", std::nullopt},
        {"-", std::nullopt},
        {"1,00", std::nullopt},
        {",100", std::nullopt},
        {"1234,567", std::nullopt},
        {"1,2345", std::nullopt},
        {"1 000", std::nullopt},
        {"£5", std::nullopt},
        {"1.2.3", std::nullopt},
        {"1e", std::nullopt},
        {"1e999", std::nullopt},
        {"   ", std::nullopt},
        {"5,", std::nullopt},
        {"1,000e2", std::nullopt},
        {"1,000.25", 1000.25},
    };
    for (const Case& c : cases)
        EXPECT_EQ(dorvnet::ParseAmount(c.text), c.amount) << '"' << c.text << '"';
}

TEST(BatchCsv, DropsTheByteOrderMarkASpreadsheetWrites) {
    // The literal is split after the mark because a hexadecimal escape takes every hex digit that
    // follows it, and the A of Amount is one.
    auto payments = ParseBatch("\xEF\xBB\xBF"
                               "Amount,PayeeAccountName\r\n\"1,100.50\",J SMITH\r\n",
                               "b.csv");
    ASSERT_EQ(payments.size(), 1u);
    EXPECT_EQ(payments[0].amount, 1100.5);
    EXPECT_EQ(payments[0].payeeAccountName, "J SMITH");
    // A mark anywhere else is part of the text.
    try {
        // The three bytes stay part of the second name, which then no longer equals Amount and is
        // refused as unknown.
        ParseBatch("Details,\xEF\xBB\xBF"
                   "Amount\r\n",
                   "b.csv");
        ADD_FAILURE() << "a mark inside the header was taken";
    } catch (const InputError& e) {
        EXPECT_STREQ(e.what(), "b.csv:1: column 2: unknown column \"\xEF\xBB\xBF"
                               "Amount\"");
    }
}

TEST(BatchCsv, RefusesBadValuesNamingFileLineAndColumn) {
    struct Case {
        const char* text;
        const char* message;
    } cases[] = {
        {"", "b.csv:1: the file is empty: it needs a header line naming its columns"},
        {"Amount,Payee\n", "b.csv:1: column 2: unknown column \"Payee\""},
        {"Amount,Amount\n", "b.csv:1: column 2: column \"Amount\" appears twice"},
        {"Amount,Details\n1\n", "b.csv:2: the record has 1 fields, the header 2"},
        {"Details,Amount\nx,12.3.4\n", "b.csv:2: column 2: \"12.3.4\" is not an amount in pounds and pence"},
        {"Amount\n1e999\n", "b.csv:2: column 1: \"1e999\" is not an amount in pounds and pence"},
        {"Amount\n0x10\n", "b.csv:2: column 1: \"0x10\" is not an amount in pounds and pence"},
        {"Amount\n1e3\n", "b.csv:2: column 1: \"1e3\" is not an amount in pounds and pence"},
        {"Details,Amount\nx,1.00\ny,12.345\n", "b.csv:3: column 2: \"12.345\" is not an amount in pounds and pence"},
        {"UsesRti\nyes\n", "b.csv:2: column 1: \"yes\" is not a whole number"},
        {"Details\n\xC3\x28\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Amount\n1,2\n", "b.csv:2: the record has 2 fields, the header 1"},
        {"UsesRti\n2147483648\n", "b.csv:2: column 1: \"2147483648\" is not a whole number"},
        {"UsesRti\n-2147483649\n", "b.csv:2: column 1: \"-2147483649\" is not a whole number"},
        // Overlong forms of U+007F, U+07FF and U+FFFF, the two ends of the surrogates, and U+110000.
        {"Details\n\xC1\xBF\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Details\n\xE0\x9F\xBF\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Details\n\xF0\x8F\xBF\xBF\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Details\n\xED\xA0\x80\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Details\n\xED\xBF\xBF\n", "b.csv:2: column 1: the text is not valid UTF-8"},
        {"Details\n\xF4\x90\x80\x80\n", "b.csv:2: column 1: the text is not valid UTF-8"},
    };
    for (const Case& c : cases) {
        try {
            ParseBatch(c.text, "b.csv");
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const InputError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

} // namespace
