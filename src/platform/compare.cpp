// VarBstrCmp, as far as the component asks it: whether two texts are equal in the user's default
// locale, with case and accents counting (flags 0).
//
// Needed by the services collection's lookup of a service by name (src/component/ListImpl.h), its
// one caller, which asks only whether the host's name equals a service's. So the stand-in gives the
// platform's answer to that question and no sort order: texts that the platform's default order holds
// equal give VARCMP_EQ, and two texts that it does not give VARCMP_LT or VARCMP_GT by the code units of
// the form below, which is not the platform's order.
//
// The platform holds two different sequences of code units equal only where its sort weights make
// them so; within the characters of Windows-1252, with flags 0, those are:
//   - U+0000 and the soft hyphen U+00AD weigh nothing at all;
//   - a letter followed by a combining accent is the accented letter (e + U+0301 is U+00E9);
//   - the ligatures and the sharp s are their two letters (U+00E6 is "ae", U+00DF is "ss", U+00DE is "TH").
// Everything else (the hyphen, the apostrophe and control characters among it) counts as itself.
// Beyond Windows-1252's characters the stand-in knows no equivalences: such texts are equal only
// when their code units are.
//
// Other flags and locale 0 (the code units) are not asked for: they give E_INVALIDARG here.
#include <windows.h>
#include <oleauto.h>

#include <algorithm>
#include <iterator>
#include <string>

namespace {

// The Windows-1252 letters that are a base letter and one combining accent.
struct Composed {
    char16_t base;
    char16_t accent;
    char16_t letter;
};

constexpr char16_t kGrave = 0x0300, kAcute = 0x0301, kCircumflex = 0x0302, kTilde = 0x0303,
                   kDiaeresis = 0x0308, kRing = 0x030A, kCaron = 0x030C, kCedilla = 0x0327;

constexpr Composed kComposed[] = {
    {u'A', kGrave, 0xC0},      {u'A', kAcute, 0xC1},     {u'A', kCircumflex, 0xC2}, {u'A', kTilde, 0xC3},
    {u'A', kDiaeresis, 0xC4},  {u'A', kRing, 0xC5},      {u'C', kCedilla, 0xC7},    {u'E', kGrave, 0xC8},
    {u'E', kAcute, 0xC9},      {u'E', kCircumflex, 0xCA}, {u'E', kDiaeresis, 0xCB}, {u'I', kGrave, 0xCC},
    {u'I', kAcute, 0xCD},      {u'I', kCircumflex, 0xCE}, {u'I', kDiaeresis, 0xCF}, {u'N', kTilde, 0xD1},
    {u'O', kGrave, 0xD2},      {u'O', kAcute, 0xD3},     {u'O', kCircumflex, 0xD4}, {u'O', kTilde, 0xD5},
    {u'O', kDiaeresis, 0xD6},  {u'U', kGrave, 0xD9},     {u'U', kAcute, 0xDA},      {u'U', kCircumflex, 0xDB},
    {u'U', kDiaeresis, 0xDC},  {u'Y', kAcute, 0xDD},     {u'S', kCaron, 0x0160},    {u'Z', kCaron, 0x017D},
    {u'Y', kDiaeresis, 0x0178}, {u'y', kDiaeresis, 0xFF}, {u's', kCaron, 0x0161},   {u'z', kCaron, 0x017E},
};

// The lower-case letters of Latin-1 are their capitals' code plus 0x20.
char16_t ComposedLetter(char16_t base, char16_t accent) {
    for (const Composed& c : kComposed) {
        if (c.base == base && c.accent == accent)
            return c.letter;
        if (c.letter >= 0xC0 && c.letter <= 0xDD && c.base + 0x20 == base && c.accent == accent)
            return static_cast<char16_t>(c.letter + 0x20);
    }
    return 0;
}

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

const char16_t* Expansion(char16_t c) {
    switch (c) {
    case 0xC6:
        return u"AE";
    case 0xE6:
        return u"ae";
    case 0x0152:
        return u"OE";
    case 0x0153:
        return u"oe";
    case 0xDE:
        return u"TH";
    case 0xFE:
        return u"th";
    case 0xDF:
        return u"ss";
    default:
        return nullptr;
    }
}

// One form for every sequence that the platform holds equal to it (within Windows-1252's characters).
std::u16string EqualityForm(BSTR text) {
    std::u16string form;
    const UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i) {
        const char16_t c = text[i];
        if (c == 0 || c == 0x00AD)
            continue;
        // An ASCII letter always stands as itself at the end of the form.
        if (i > 0 && IsAsciiLetter(text[i - 1])) {
            if (char16_t letter = ComposedLetter(text[i - 1], c)) {
                form.back() = letter;
                continue;
            }
        }
        if (const char16_t* letters = Expansion(c))
            form += letters;
        else
            form += c;
    }
    return form;
}

} // namespace

HRESULT WINAPI VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags) {
    if (lcid == 0 || dwFlags != 0)
        return E_INVALIDARG;
    // A null text is the empty text.
    const std::u16string left = EqualityForm(bstrLeft), right = EqualityForm(bstrRight);
    const int result = left.compare(right);
    return result < 0 ? VARCMP_LT : result > 0 ? VARCMP_GT : VARCMP_EQ;
}
