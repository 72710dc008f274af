// VarBstrCmp in the user's default locale without flags, as the component calls it: which texts it
// holds equal. The same answers on both targets.
#include "PlatformTestHelpers.h"

#include <iterator>
#include <string>

namespace {

using platformtest::Hex;

struct Equality {
    std::u16string left;
    std::u16string right;
    bool equal;
};

BSTR Make(const std::u16string& text) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
}

// VARCMP_EQ both ways for an equal pair; for an unequal one VARCMP_LT one way and VARCMP_GT the other.
void ExpectEquality(BSTR left, BSTR right, bool equal, LCID locale, const std::string& what) {
    const HRESULT forward = VarBstrCmp(left, right, locale, 0);
    const HRESULT backward = VarBstrCmp(right, left, locale, 0);
    if (equal) {
        EXPECT_EQ(Hex(forward), Hex(VARCMP_EQ)) << what;
        EXPECT_EQ(Hex(backward), Hex(VARCMP_EQ)) << what;
    } else {
        EXPECT_TRUE(forward == VARCMP_LT || forward == VARCMP_GT) << what << ": " << Hex(forward);
        EXPECT_EQ(Hex(backward), Hex(forward == VARCMP_LT ? VARCMP_GT : VARCMP_LT)) << what;
    }
}

void Check(const Equality* begin, const Equality* end, LCID locale) {
    for (const Equality* c = begin; c != end; ++c) {
        BSTR left = Make(c->left), right = Make(c->right);
        ExpectEquality(left, right, c->equal, locale, "case " + std::to_string(c - begin));
        SysFreeString(left);
        SysFreeString(right);
    }
}

TEST(VarBstrCmp, NullIsTheEmptyText) {
    BSTR empty = SysAllocString(OLESTR("")), letter = SysAllocString(OLESTR("a"));
    ExpectEquality(nullptr, nullptr, true, 0x0409, "null and null");
    ExpectEquality(nullptr, empty, true, 0x0409, "null and empty");
    ExpectEquality(nullptr, letter, false, 0x0409, "null and a letter");
    SysFreeString(empty);
    SysFreeString(letter);
}

TEST(VarBstrCmp, WithoutFlagsOnlyTheseDifferentCodeUnitsAreEqual) {
    using namespace std::string_literals;
    const Equality cases[] = {
        {u"abc", u"abc", true},
        {u"Payment Service", u"Payment Service", true},
        {u"", u"", true},
        {u"abc", u"ABC", false},
        {u"Payment", u"payment", false},
        {u"a", u"a ", false},
        {u"ab", u"abc", false},
        {u"\u00E9", u"e", false},
        {u"\u00E9", u"\u00E8", false},
        {u"\u00E9", u"\u00C9", false},
        {u"\u00F8", u"o", false},
        {u"\u00AA", u"a", false},
        {u"\u00B2", u"2", false},
        {u"\u0192", u"f", false},
        {u"\u00A0", u" ", false},
        {u"a-b", u"ab", false},
        {u"co-op", u"coop", false},
        {u"a'b", u"ab", false},
        {u"a\u2013b", u"ab", false},
        {u"a\x01" u"b", u"ab", false},
        {u"a\0b"s, u"a\0c"s, false},
        {u"a\0b"s, u"a"s, false},
        {u"e\u0301\u0301", u"\u00E8", false},
        {u"e\u0301\u0301", u"\u00E9", false},
        {u"e\u0304", u"e\u030C", false},
        {u"\u0101", u"\u0103", false},
        // The sequences that the platform's weights make equal.
        {u"e\u0301", u"\u00E9", true},
        {u"A\u0308", u"\u00C4", true},
        {u"c\u0327", u"\u00E7", true},
        {u"n\u0303", u"\u00F1", true},
        {u"y\u0308", u"\u00FF", true},
        {u"S\u030C", u"\u0160", true},
        {u"\u00E6", u"ae", true},
        {u"\u00C6", u"AE", true},
        {u"\u00DF", u"ss", true},
        {u"\u0153", u"oe", true},
        {u"\u00FE", u"th", true},
        {u"a\u00ADb", u"ab", true},
        {u"a\0b"s, u"ab"s, true},
    };
    Check(std::begin(cases), std::end(cases), 0x0409);
}

// The component's own call: the user's default locale and no flags.
TEST(VarBstrCmp, TheUsersDefaultLocaleMatchesNamesCaseSensitively) {
    const Equality cases[] = {{u"DORV Net Payments", u"DORV Net Payments", true},
                              {u"DORV Net Payments", u"dorv net payments", false},
                              {u"DORV Net Payments", u"DORV Net Payment", false}};
    Check(std::begin(cases), std::end(cases), LOCALE_USER_DEFAULT);
}

} // namespace
