// VarBstrCmp in the platform's default sort order (English locale), in code units for locale 0.
#include "PlatformTestHelpers.h"

namespace {

using platformtest::Hex;

// Runs pairs of texts through VarBstrCmp and checks which of the two sorts first. A test fills an
// array of these cases and passes it to Check, which builds both BSTRs with Make, compares them
// under the given locale and flags, and frees them. A null pointer in a case stands for a null
// BSTR, which is a different input from an empty text. Texts with a zero code unit inside cannot
// go through the table, so the test for them allocates its BSTRs directly.
struct Case {
    const OLECHAR* left;
    const OLECHAR* right;
    HRESULT expected;
};

// Keeps null as null instead of allocating an empty BSTR, so both forms reach VarBstrCmp. The
// caller frees the result.
BSTR Make(const OLECHAR* text) {
    return text != nullptr ? SysAllocString(text) : nullptr;
}

// Takes a half-open range, so end is one past the last case and is not read. Both texts of a case
// are freed before the next one starts.
void Check(const Case* begin, const Case* end, LCID locale, ULONG flags) {
    for (const Case* c = begin; c != end; ++c) {
        BSTR left = Make(c->left), right = Make(c->right);
        HRESULT result = VarBstrCmp(left, right, locale, flags);
        // The message gives the index from 0 and the lengths, since some texts hold control
        // characters that would not print. It reads the BSTRs, so they must be freed after it.
        EXPECT_EQ(Hex(result), Hex(c->expected)) << "case " << (c - begin) << " (" << SysStringLen(left)
                                                 << " and " << SysStringLen(right) << " code units)";
        // SysFreeString accepts null, so cases with a null side need no check.
        SysFreeString(left);
        SysFreeString(right);
    }
}

// All three are success codes (0, 1 and 2), not the negative, zero and positive of strcmp, so a
// result has to be compared by value; SUCCEEDED would accept each of them.
const HRESULT LT = VARCMP_LT, EQ = VARCMP_EQ, GT = VARCMP_GT;

TEST(VarBstrCmp, NullComparesAsEmpty) {
    const Case cases[] = {{nullptr, nullptr, EQ},     {nullptr, OLESTR(""), EQ},
                          {OLESTR(""), nullptr, EQ},  {nullptr, OLESTR("a"), LT},
                          {OLESTR("a"), nullptr, GT}, {OLESTR(""), OLESTR("a"), LT}};
    // The same cases run through both ways of comparing, by language and by code unit, because
    // null must count as empty in each.
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
    Check(std::begin(cases), std::end(cases), 0, 0);
}

// The letters of the whole text are compared first, and case is looked at only when they tie.
// "ABC" against "abd" is LT because c comes before d, while "ABC" against "abc" is GT because only
// case is left. Among case differences the leftmost decides, so "Ab" is greater than "aB".
TEST(VarBstrCmp, WithoutFlagsCaseCountsAfterTheAlphabet) {
    const Case cases[] = {
        {OLESTR("abc"), OLESTR("abc"), EQ},
        {OLESTR("Payment Service"), OLESTR("Payment Service"), EQ},
        {OLESTR("abc"), OLESTR("abd"), LT},
        {OLESTR("abd"), OLESTR("abc"), GT},
        {OLESTR("abc"), OLESTR("ABC"), LT},
        {OLESTR("ABC"), OLESTR("abc"), GT},
        {OLESTR("Payment"), OLESTR("payment"), GT},
        {OLESTR("ABC"), OLESTR("abd"), LT},
        {OLESTR("Abc"), OLESTR("abd"), LT},
        {OLESTR("a"), OLESTR("B"), LT},
        {OLESTR("B"), OLESTR("a"), GT},
        {OLESTR("Z"), OLESTR("z"), GT},
        {OLESTR("ab"), OLESTR("Ab"), LT},
        {OLESTR("Ab"), OLESTR("aB"), GT},
        {OLESTR("aB"), OLESTR("Ab"), LT},
        {OLESTR("ab"), OLESTR("abc"), LT},
        {OLESTR("a"), OLESTR("a "), LT},
        {OLESTR("A1"), OLESTR("a2"), LT},
    };
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
}

// Digits are compared one by one, not as numbers: "10" is below "9" because 1 is below 9. The
// order of symbols is not that of their codes either: "~" (0x7E) sorts below "+" (0x2B).
TEST(VarBstrCmp, SymbolsSortBeforeDigitsAndDigitsBeforeLetters) {
    const Case cases[] = {
        {OLESTR("1"), OLESTR("a"), LT},   {OLESTR("10"), OLESTR("9"), LT}, {OLESTR("1a"), OLESTR("a1"), LT},
        {OLESTR("a1"), OLESTR("aa"), LT}, {OLESTR("_"), OLESTR("a"), LT},  {OLESTR(" "), OLESTR("_"), LT},
        {OLESTR("!"), OLESTR("1"), LT},   {OLESTR("~"), OLESTR("!"), GT},  {OLESTR("a b"), OLESTR("ab"), LT},
        {OLESTR("+"), OLESTR("~"), GT},   {OLESTR("="), OLESTR("0"), LT},  {OLESTR("/"), OLESTR(":"), LT},
    };
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
}

// These characters are passed over at first and break ties only after letters and case: "a-b" is
// below "a-c" by its letters, and "Ab" is above "a-b" by its case. When only they differ, the
// earlier one is greater, so "-ab" is above "a-b" and "ab-" below it. At the same place a hyphen
// outweighs an apostrophe or a control.
TEST(VarBstrCmp, HyphensApostrophesAndControlsWeighOnlyWhereAllElseIsEqual) {
    // Built from code units because in a literal "\x01b" would be read as the single escape 0x1B.
    // The closing 0 ends the text for SysAllocString.
    const OLECHAR controlBetween[] = {'a', 0x01, 'b', 0};
    const OLECHAR controlFirst[] = {0x01, 'a', 'b', 0};
    const Case cases[] = {
        {OLESTR("a-b"), OLESTR("ab"), GT},     {OLESTR("ab"), OLESTR("a-b"), LT},
        {OLESTR("co-op"), OLESTR("coop"), GT}, {OLESTR("a'b"), OLESTR("ab"), GT},
        {OLESTR("a-b"), OLESTR("a'b"), GT},    {OLESTR("a-b"), OLESTR("a-c"), LT},
        {OLESTR("a-c"), OLESTR("a'b"), GT},    {OLESTR("-ab"), OLESTR("a-b"), GT},
        {OLESTR("ab-"), OLESTR("a-b"), LT},    {OLESTR("a--b"), OLESTR("a-b"), GT},
        {OLESTR("'ab"), OLESTR("a-b"), GT},    {OLESTR("Ab"), OLESTR("a-b"), GT},
        {OLESTR("a-B"), OLESTR("ab"), GT},     {OLESTR("a-b"), OLESTR("aB"), LT},
        {OLESTR("-"), OLESTR(" "), LT},        {controlBetween, OLESTR("ab"), GT},
        {controlBetween, OLESTR("a-b"), LT},   {controlFirst, OLESTR("a-b"), GT},
    };
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
}

TEST(VarBstrCmp, AccentsCountAfterLettersAndBeforeCase) {
    // Code units instead of accented literals keep the cases independent of the source file's
    // encoding.
    const OLECHAR eAcute[] = {0xE9, 0}, eGrave[] = {0xE8, 0}, eCircumflex[] = {0xEA, 0},
                  eDiaeresis[] = {0xEB, 0};
    const OLECHAR capitalEAcute[] = {0xC9, 0}, aRing[] = {0xE5, 0}, aDiaeresis[] = {0xE4, 0},
                  aTilde[] = {0xE3, 0};
    // The letter e followed by the combining accent 0x0301 must equal the single unit 0xE9, so EQ
    // does not mean that the two texts hold the same units.
    const OLECHAR eThenAcute[] = {'e', 0x0301, 0}, eAcuteB[] = {0xE9, 'B', 0}, eAcuteThenE[] = {0xE9, 'e', 0};
    const OLECHAR eThenEAcute[] = {'e', 0xE9, 0}, ae[] = {0xE6, 0}, capitalAe[] = {0xC6, 0},
                  sharpS[] = {0xDF, 0};
    const OLECHAR oStroke[] = {0xF8, 0}, nTilde[] = {0xF1, 0}, pound[] = {0xA3, 0},
                  capitalEb[] = {'E', 'b', 0};
    const OLECHAR eAcuteb[] = {0xE9, 'b', 0};
    // Accents rank between letters and case: "Eb" is below 0xE9 'b' although its E is a capital.
    // The leftmost accent difference decides, so an accent on the second e sorts below one on the
    // first.
    const Case cases[] = {
        {eAcute, OLESTR("e"), GT},     {eAcute, OLESTR("f"), LT},      {eAcute, OLESTR("E"), GT},
        {capitalEAcute, eAcute, GT},   {eGrave, eAcute, GT},           {eAcute, eCircumflex, LT},
        {eCircumflex, eDiaeresis, LT}, {aTilde, aDiaeresis, GT},       {aDiaeresis, aRing, LT},
        {eThenAcute, eAcute, EQ},      {eThenEAcute, eAcuteThenE, LT}, {eAcuteB, OLESTR("eb"), GT},
        {capitalEb, eAcuteb, LT},      {ae, OLESTR("ae"), EQ},         {capitalAe, OLESTR("AE"), EQ},
        {sharpS, OLESTR("ss"), EQ},    {sharpS, OLESTR("st"), LT},     {oStroke, OLESTR("o"), GT},
        {oStroke, OLESTR("p"), LT},    {nTilde, OLESTR("n"), GT},      {pound, OLESTR("$"), GT},
        {pound, OLESTR("0"), LT},
    };
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
}

TEST(VarBstrCmp, DashesSpacesAndSignsBeyondAscii) {
    // The en dash is passed over like a hyphen. In the second case the e of the left text
    // therefore meets the o of the right one, which gives LT.
    const OLECHAR enDashBetween[] = {'a', 0x2013, 'b', 0}, eDiaeresisOStroke[] = {0xEB, 0xF8, 0};
    const OLECHAR enDashOStroke[] = {0x2013, 0xF8, 0}, noBreakSpace[] = {0xA0, 0}, pound[] = {0xA3, 0};
    const OLECHAR euro[] = {0x20AC, 0};
    const Case cases[] = {
        {enDashBetween, OLESTR("ab"), GT}, {eDiaeresisOStroke, enDashOStroke, LT},
        {noBreakSpace, OLESTR(" "), GT},   {noBreakSpace, OLESTR(","), LT},
        {OLESTR("+"), pound, GT},          {OLESTR("+"), euro, GT},
        {OLESTR("~"), pound, LT},          {euro, OLESTR("0"), LT},
    };
    Check(std::begin(cases), std::end(cases), 0x0409, 0);
}

// All three texts look like "a" to code that stops at the first zero. The stored length must be
// used instead: b against c then gives LT, and three units against one give GT.
TEST(VarBstrCmp, TheWholeLengthCountsPastZeroCodeUnits) {
    BSTR first = SysAllocStringLen(OLESTR("a\0b"), 3), second = SysAllocStringLen(OLESTR("a\0c"), 3);
    BSTR shortText = SysAllocString(OLESTR("a"));
    EXPECT_EQ(Hex(VarBstrCmp(first, second, 0x0409, 0)), Hex(LT));
    EXPECT_EQ(Hex(VarBstrCmp(first, shortText, 0x0409, 0)), Hex(GT));
    EXPECT_EQ(Hex(VarBstrCmp(shortText, first, 0x0409, 0)), Hex(LT));
    SysFreeString(first);
    SysFreeString(second);
    SysFreeString(shortText);
}

TEST(VarBstrCmp, IgnoreCaseMakesCaseAlone) {
    // The last case shows that the flag drops case and nothing else: the hyphen still breaks the
    // tie.
    const Case cases[] = {{OLESTR("abc"), OLESTR("ABC"), EQ},
                          {OLESTR("Payment"), OLESTR("payment"), EQ},
                          {OLESTR("a"), OLESTR("B"), LT},
                          {OLESTR("a-b"), OLESTR("ab"), GT}};
    Check(std::begin(cases), std::end(cases), 0x0409, NORM_IGNORECASE);
}

// Here plain numbers decide, which turns several results of the English order around: 'a' (0x61)
// is above 'A' (0x41), and 'b' (0x62) is above '-' (0x2D), so "ab" is now greater than "a-b".
TEST(VarBstrCmp, LocaleZeroComparesCodeUnits) {
    const OLECHAR eAcute[] = {0xE9, 0}, sharpS[] = {0xDF, 0};
    const Case cases[] = {{OLESTR("abc"), OLESTR("ABC"), GT}, {OLESTR("a"), OLESTR("B"), GT},
                          {OLESTR("ab"), OLESTR("a-b"), GT},  {OLESTR("-"), OLESTR(" "), GT},
                          {eAcute, OLESTR("e"), GT},          {sharpS, OLESTR("ss"), GT},
                          {OLESTR("abc"), OLESTR("abc"), EQ}, {OLESTR("ab"), OLESTR("abc"), LT}};
    Check(std::begin(cases), std::end(cases), 0, 0);
}

// The component's own call: the user's default locale and no flags.
TEST(VarBstrCmp, TheUsersDefaultLocaleMatchesNamesCaseSensitively) {
    // The second case tells the two orders apart: by language a capital D is greater than a small
    // one, while by code unit 0x44 is below 0x64 and the answer would be LT.
    const Case cases[] = {{OLESTR("DORV Net Payments"), OLESTR("DORV Net Payments"), EQ},
                          {OLESTR("DORV Net Payments"), OLESTR("dorv net payments"), GT},
                          {OLESTR("DORV Net Payments"), OLESTR("DORV Net Payment"), GT}};
    Check(std::begin(cases), std::end(cases), LOCALE_USER_DEFAULT, 0);
}

} // namespace
