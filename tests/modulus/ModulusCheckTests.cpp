#include "modulus/ModulusCheck.h"

#include <gtest/gtest.h>

#include <string>

#include "modulus/ShippedTables.h"

namespace {

using modulus::Method;
using modulus::Outcome;
using modulus::Unchecked;

// Loaded on the first call, not before main, so an exception from loading is raised inside the
// test that asked for the tables. If loading throws, the next call tries again.
const modulus::Tables& Shipped() {
    static const modulus::Tables tables = modulus::LoadShippedTables();
    return tables;
}

struct Case {
    const char* what;
    const char* sortCode;
    const char* accountNumber;
    Outcome outcome;
    // Compared only when the expected outcome is Invalid; in other rows its content has no effect.
    Method failedMethod; // for Invalid
    Unchecked unchecked; // for NotCheckable
};

// Fills the method column of rows that are not Invalid, where it is never read. It is a real
// method all the same, so an Invalid row has to name its own: with kAny it would demand MOD11.
constexpr Method kAny = Method::Mod11;
constexpr Unchecked kNone = Unchecked::None;

// A text that does not parse is recorded as a failure and answered with a default Result, so that
// an empty optional is never dereferenced.
modulus::Result CheckText(const modulus::Tables& tables, const char* sortCode, const char* accountNumber) {
    auto code = modulus::ParseSortCode(sortCode);
    auto account = modulus::ParseAccountNumber(accountNumber);
    EXPECT_TRUE(code && account) << sortCode << " " << accountNumber;
    return code && account ? modulus::Check(tables, *code, *account) : modulus::Result{};
}

void ExpectCase(const modulus::Tables& tables, const Case& c) {
    SCOPED_TRACE(std::string(c.what) + ": " + c.sortCode + " " + c.accountNumber);
    modulus::Result result = CheckText(tables, c.sortCode, c.accountNumber);
    EXPECT_EQ(result.outcome, c.outcome);
    if (c.outcome == Outcome::Invalid) {
        // The names are compared in place of the enumerators, so that a failure prints text such
        // as "MOD10" and "MOD11".
        EXPECT_STREQ(modulus::MethodName(result.failedMethod), modulus::MethodName(c.failedMethod));
    }
    // The reason separates details that lie in no range from a foreign currency account, which
    // share the outcome NotCheckable.
    if (c.outcome == Outcome::NotCheckable) {
        EXPECT_EQ(result.unchecked, c.unchecked);
    }
}

// The test cases the rules publish, numbered as there, against the shipped tables. The rules' valid
// flag is Y for Valid and for NotCheckable (case 13: such details are accepted), N for Invalid.
const Case kPublishedCases[] = {
    {"1 pass modulus 10", "089999", "66374958", Outcome::Valid, kAny, kNone},
    {"2 pass modulus 11", "107999", "88837491", Outcome::Valid, kAny, kNone},
    {"3 pass modulus 11 and double alternate", "202959", "63748472", Outcome::Valid, kAny, kNone},
    {"4 exceptions 10 and 11, first passes, second fails", "871427", "46238510", Outcome::Valid, kAny, kNone},
    {"5 exceptions 10 and 11, first fails, second passes", "872427", "46238510", Outcome::Valid, kAny, kNone},
    {"6 exception 10, ab=09 and g=9", "871427", "09123496", Outcome::Valid, kAny, kNone},
    {"7 exception 10, ab=99 and g=9", "871427", "99123496", Outcome::Valid, kAny, kNone},
    {"8 exception 3, start of a range, c=6", "820000", "73688637", Outcome::Valid, kAny, kNone},
    {"9 exception 3, end of a range, c=9", "827999", "73988638", Outcome::Valid, kAny, kNone},
    {"10 exception 3, c neither 6 nor 9, both checks pass", "827101", "28748352", Outcome::Valid, kAny,
     kNone},
    {"11 exception 4, remainder equal to the check digit", "134020", "63849203", Outcome::Valid, kAny, kNone},
    {"12 exception 1, 27 added", "118765", "64371389", Outcome::Valid, kAny, kNone},
    {"13 exception 6, a foreign currency account", "200915", "41011166", Outcome::NotCheckable, kAny,
     Unchecked::ForeignCurrency},
    {"14 exception 5, passes", "938611", "07806039", Outcome::Valid, kAny, kNone},
    {"15 exception 5, passes with substitution", "938600", "42368003", Outcome::Valid, kAny, kNone},
    {"16 exception 5, both remainders 0", "938063", "55065200", Outcome::Valid, kAny, kNone},
    {"17 exception 7, would fail the standard check", "772798", "99345694", Outcome::Valid, kAny, kNone},
    {"18 exception 8", "086090", "06774744", Outcome::Valid, kAny, kNone},
    {"19 exceptions 2 and 9, first passes", "309070", "02355688", Outcome::Valid, kAny, kNone},
    {"20 exceptions 2 and 9, second passes with substitution", "309070", "12345668", Outcome::Valid, kAny,
     kNone},
    {"21 exceptions 2 and 9, a not 0 and g not 9", "309070", "12345677", Outcome::Valid, kAny, kNone},
    {"22 exceptions 2 and 9, a not 0 and g=9", "309070", "99345694", Outcome::Valid, kAny, kNone},
    {"23 exception 5, first check digit right, second wrong", "938063", "15764273", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"24 exception 5, first check digit wrong, second right", "938063", "15764264", Outcome::Invalid,
     Method::Mod11, kNone},
    {"25 exception 5, first check digit wrong with remainder 1", "938063", "15763217", Outcome::Invalid,
     Method::Mod11, kNone},
    {"26 exception 1, fails double alternate", "118765", "64371388", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"27 pass modulus 11, fail double alternate", "203099", "66831036", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"28 fail modulus 11, pass double alternate", "203099", "58716970", Outcome::Invalid, Method::Mod11,
     kNone},
    {"29 fail modulus 10", "089999", "66374959", Outcome::Invalid, Method::Mod10, kNone},
    {"30 fail modulus 11", "107999", "88837493", Outcome::Invalid, Method::Mod11, kNone},
    {"31 exceptions 12 and 13, passes modulus 11", "074456", "12345112", Outcome::Valid, kAny, kNone},
    {"32 exceptions 12 and 13, passes modulus 11 (and 10)", "070116", "34012583", Outcome::Valid, kAny,
     kNone},
    {"33 exceptions 12 and 13, fails modulus 11, passes 10", "074456", "11104102", Outcome::Valid, kAny,
     kNone},
    {"34 exception 14, first fails, second passes", "180002", "00000190", Outcome::Valid, kAny, kNone},
};

TEST(ModulusCheck, PublishedCases) {
    // The order of the table matters outside this loop too: the substitution test picks two of its
    // cases by index.
    for (const Case& c : kPublishedCases)
        ExpectCase(Shipped(), c);
}

// Outcomes the published cases leave out, for the exceptions that have more than one way to end, and
// each condition of an exception made true and false alone, at the digits the rule names.
const Case kFurtherCases[] = {
    {"a sort code in no range", "000001", "12345678", Outcome::NotCheckable, kAny, Unchecked::NoRange},
    {"the last sort code of all, in no range", "999999", "12345678", Outcome::NotCheckable, kAny,
     Unchecked::NoRange},
    {"exception 14, the rules' example passing the first check", "180002", "98093517", Outcome::Valid, kAny,
     kNone},
    {"exception 14, the last digit neither 0, 1 nor 9", "180002", "00000192", Outcome::Invalid, Method::Mod11,
     kNone},
    {"exception 14, the last digit 0 but the shifted number fails", "180002", "00000290", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exception 4, remainder other than the check digit", "134020", "63849204", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exception 6, a of 4 but g and h differ: checked, and fails", "200915", "41011167", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exceptions 10 and 11, both fail", "871427", "46238511", Outcome::Invalid, Method::Mod11, kNone},
    {"exceptions 12 and 13, both fail", "074456", "11104104", Outcome::Invalid, Method::Mod10, kNone},
    {"exceptions 2 and 9, both fail", "309070", "12345669", Outcome::Invalid, Method::Mod11, kNone},
    {"exception 3 with c=6 skips only the second check: the first fails", "820000", "73688636",
     Outcome::Invalid, Method::Mod11, kNone},
    {"exception 6, a of 8 and g=h: the top of the foreign currency range", "200915", "82914144",
     Outcome::NotCheckable, kAny, Unchecked::ForeignCurrency},
    {"exception 6, a of 9 and g=h: checked, and fails", "200915", "92914144", Outcome::Invalid, Method::Mod11,
     kNone},
    {"exception 6, a of 3 and g=h: checked, and fails", "200915", "32914144", Outcome::Invalid, Method::Mod11,
     kNone},
    {"exception 7, g not 9: u to b keep their weights", "772798", "99586843", Outcome::Valid, kAny, kNone},
    {"exceptions 10 and 11, ab=09 but g=8: u to b keep their weights", "871427", "09374086", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exceptions 10 and 11, ab=08 and g=9: u to b keep their weights", "871427", "08070499", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exceptions 10 and 11, ab=19 and g=9: u to b keep their weights", "871427", "19070499", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exceptions 10 and 11, ab=98 and g=9: u to b keep their weights", "871427", "98070499", Outcome::Invalid,
     Method::Mod11, kNone},
    {"exceptions 2 and 9, a=0 and g=9: the first check keeps its weights", "309070", "00889995",
     Outcome::Valid, kAny, kNone},
    {"exception 3, c=5: the second check is carried out, and fails", "827999", "15586834", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"exception 3, c=7: the second check is carried out, and fails", "820000", "81774104", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"exception 3, c=8: the second check is carried out, and fails", "827999", "90832892", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"exception 4, the two-digit check digit 10", "134020", "60837710", Outcome::Valid, kAny, kNone},
    {"exception 5, g=8 right and the double alternate remainder 0 with h=0", "938063", "89430180",
     Outcome::Valid, kAny, kNone},
    {"exception 5, the modulus 11 remainder 0 but g=5", "938063", "15000850", Outcome::Invalid, Method::Mod11,
     kNone},
    {"exception 5, the double alternate remainder 0 but h=5", "938063", "15000805", Outcome::Invalid,
     Method::DoubleAlternate, kNone},
    {"exception 14, first fails, the last digit 9, the shifted number passes", "180002", "78353379",
     Outcome::Valid, kAny, kNone},
    {"exception 14, first fails, the last digit 1, the shifted number passes", "180002", "78353371",
     Outcome::Valid, kAny, kNone},
};

// The Invalid rows also fix which check is reported when both fail: MOD11 for exceptions 10 and 11
// and for 2 and 9, but MOD10 for 12 and 13.
TEST(ModulusCheck, FurtherCases) {
    for (const Case& c : kFurtherCases)
        ExpectCase(Shipped(), c);
}

// Published case 15 passes only through the substitution table: without the line for 938600 the
// same details fail, and a substitution changes the answer for no sort code outside exception 5.
TEST(ModulusCheck, SubstitutionTable) {
    const modulus::Tables& shipped = Shipped();
    EXPECT_EQ(shipped.SubstitutionCount(), 21u);
    EXPECT_EQ(shipped.SubstituteFor(938600), 938611u);
    EXPECT_EQ(shipped.SubstituteFor(938173), 938017u);
    EXPECT_EQ(shipped.SubstituteFor(938654), 938621u);
    // 938611 is what 938600 is replaced by, but it has no line of its own. Being a substitute does
    // not give a sort code a substitution.
    EXPECT_EQ(shipped.SubstituteFor(938611), std::nullopt);

    std::string substitutions = modulus::ShippedTableFile("scsubtab.txt");
    // The CR LF belongs to the searched text, so the erase below takes out the whole line and
    // leaves no blank one behind.
    const std::string line = "938600 938611\r\n";
    size_t at = substitutions.find(line);
    // Has to be an assertion: erasing at npos would throw std::out_of_range and hide the real
    // cause.
    ASSERT_NE(at, std::string::npos);
    std::string without = substitutions;
    without.erase(at, line.size());
    std::string weights = modulus::ShippedTableFile("valacdos-v8-50.txt");
    modulus::Tables reduced = modulus::Tables::Parse(weights, "valacdos-v8-50.txt", without, "scsubtab.txt");
    // Makes sure that the line is really gone before the changed outcome below is put down to it.
    EXPECT_EQ(reduced.SubstituteFor(938600), std::nullopt);
    // Published case 15 has the same sort code and account number and is Valid. Only the removed
    // line differs, and the details now fail MOD11.
    ExpectCase(reduced,
               {"15 without its substitution", "938600", "42368003", Outcome::Invalid, Method::Mod11, kNone});

    // A substitution for a sort code whose range has no exception 5 is not used.
    modulus::Tables extra = modulus::Tables::Parse(weights, "valacdos-v8-50.txt",
                                                   substitutions + "089999 089998\r\n", "scsubtab.txt");
    // Case 1, for 089999, is Valid with the shipped tables and has to stay so although a line now
    // replaces that code by 089998.
    ExpectCase(extra, kPublishedCases[0]);
    // Index 28 is case 29, the same sort code with a wrong last digit. It must still fail MOD10,
    // so the added line turns neither a pass into a failure nor a failure into a pass.
    ExpectCase(extra, kPublishedCases[28]);
}

TEST(ModulusCheck, SortCodeAndAccountNumberTexts) {
    struct TextCase {
        const char* text;
        // Both parsers are given each text, so a text taken by the wrong one fails too. A sort
        // code is six digits, or three pairs joined by two hyphens; an account number is exactly
        // eight digits. "12345-78" has the length of both an account number and a hyphenated sort
        // code, and is neither.
        bool sortCode, accountNumber;
    };
    const TextCase cases[] = {
        {"089999", true, false},     {"08-99-99", true, false},  {"66374958", false, true},
        {"08-9999", false, false},   {"0899-99", false, false},  {"08 99 99", false, false},
        {"8999", false, false},      {"0899990", false, false},  {"6637495", false, false},
        {"663749580", false, false}, {"6637495x", false, false}, {"", false, false},
        {"08-99-9x", false, false},  {"-089999", false, false},  {"12345-78", false, false},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(modulus::ParseSortCode(c.text).has_value(), c.sortCode);
        EXPECT_EQ(modulus::ParseAccountNumber(c.text).has_value(), c.accountNumber);
    }
    // The value is the plain number, so the leading zero is lost: "08-99-99" gives 89999. This is
    // also the form in which the tables are asked for a substitute.
    EXPECT_EQ(modulus::ParseSortCode("08-99-99")->Value(), 89999u);
    // Zero is a proper sort code value. Failure to parse is told by the empty optional and not by
    // the number.
    EXPECT_EQ(modulus::ParseSortCode("000000")->Value(), 0u);
}

// Only an invalid result names a method. The Mod11 in the valid and the not checkable result
// leaves no trace in the text, and neither does the reason NoRange.
TEST(ModulusCheck, Describe) {
    EXPECT_EQ(modulus::Describe({Outcome::Valid, Method::Mod11, kNone}), "valid");
    EXPECT_EQ(modulus::Describe({Outcome::Invalid, Method::DoubleAlternate, kNone}), "invalid (DBLAL)");
    EXPECT_EQ(modulus::Describe({Outcome::Invalid, Method::Mod10, kNone}), "invalid (MOD10)");
    EXPECT_EQ(modulus::Describe({Outcome::NotCheckable, Method::Mod11, Unchecked::NoRange}), "not checkable");
}

// With no tables at all nothing can be checked, and everything is accepted.
TEST(ModulusCheck, EmptyTables) {
    // These are the details of published case 29, which fail MOD10 with the shipped tables.
    // Without ranges the same details end as NotCheckable, so the outcome comes from the tables
    // alone.
    ExpectCase(modulus::Tables(),
               {"no tables", "089999", "66374959", Outcome::NotCheckable, kAny, Unchecked::NoRange});
}

} // namespace
