// VarBstrCmp: the platform's default sort order for the characters the component meets.
//
// Texts are compared level by level, as the platform's sort keys are: first the letters, digits and
// symbols (letters by alphabet, whatever their case or accents); then the accents; then the case
// (lower case first); last the characters that sort as if absent (hyphens, the apostrophe, control
// characters), by where they stand. ASCII and Latin-1 (with the letters of Windows-1252) follow the
// platform's order; that was checked against it on random texts. Beyond them the order is close but
// not exact: other Latin letters sort as their base letter with an accent, punctuation and signs
// among the symbols, and other scripts after the Latin letters, by code unit. Locale 0 compares code
// units.
//
// Needed by the services collection's lookup of a service by name (src/component/ListImpl.h), its
// one caller, which asks only whether two names are equal.
#include "code_page_1252.h"

#include <cstring>
#include <vector>

namespace {

struct Element {
    uint32_t primary;
    uint8_t accent;
    uint8_t letterCase;
    bool operator==(const Element&) const = default;
};

struct Ignored {
    size_t position;
    uint8_t weight;
};

struct SortKey {
    std::vector<Element> elements;
    std::vector<Ignored> ignored;
    bool lastWasElement = false;
};

constexpr uint32_t kSymbols = 0x100000;
constexpr uint32_t kDigits = 0x200000;
constexpr uint32_t kLetters = 0x300000;
constexpr uint32_t kOthers = 0x400000;

enum Accent : uint8_t { None, Acute, Grave, Circumflex, Diaeresis, Other, Tilde, Ring, Cedilla, Stroke, Eth };

// Symbols in the platform's order: the space, the no-break space and the white-space controls, these,
// the symbols beyond ASCII (currency signs among them), and last the arithmetic ones.
constexpr char kAsciiSymbols[] = "!\"#$%&()*,./:;?@[\\]^_`{|}~";
constexpr char kArithmeticSymbols[] = "+<=>";
constexpr uint32_t kHighSymbols = kSymbols + 0x100;
constexpr uint32_t kLastSymbols = kSymbols + 0x20000;

// Latin-1 letters: base letters (one or two), accent, upper case.
struct Latin1Letter {
    char16_t code;
    char base[3];
    Accent accent;
};

constexpr Latin1Letter kLatin1Letters[] = {
    {0xC0, "a", Grave},      {0xC1, "a", Acute}, {0xC2, "a", Circumflex}, {0xC3, "a", Tilde},
    {0xC4, "a", Diaeresis},  {0xC5, "a", Ring},  {0xC6, "ae", None},      {0xC7, "c", Cedilla},
    {0xC8, "e", Grave},      {0xC9, "e", Acute}, {0xCA, "e", Circumflex}, {0xCB, "e", Diaeresis},
    {0xCC, "i", Grave},      {0xCD, "i", Acute}, {0xCE, "i", Circumflex}, {0xCF, "i", Diaeresis},
    {0xD0, "d", Eth},        {0xD1, "n", Tilde}, {0xD2, "o", Grave},      {0xD3, "o", Acute},
    {0xD4, "o", Circumflex}, {0xD5, "o", Tilde}, {0xD6, "o", Diaeresis},  {0xD8, "o", Stroke},
    {0xD9, "u", Grave},      {0xDA, "u", Acute}, {0xDB, "u", Circumflex}, {0xDC, "u", Diaeresis},
    {0xDD, "y", Acute},      {0xDE, "th", None}, {0xDF, "ss", None},      {0xFF, "y", Diaeresis},
};

bool IsIgnorable(char16_t c, uint8_t& weight) {
    if (c >= 0x01 && c <= 0x08) {
        weight = static_cast<uint8_t>(c);
    } else if (c >= 0x0E && c <= 0x1F) {
        weight = static_cast<uint8_t>(c - 0x0E + 9);
    } else if (c == 0x7F) {
        weight = 27;
    } else if (c == u'\'') {
        weight = 28;
    } else if (c == u'-') {
        weight = 29;
    } else if (c == 0x2013 || c == 0x2014) {
        weight = static_cast<uint8_t>(30 + (c - 0x2013));
    } else {
        return false;
    }
    return true;
}

void AddLetters(SortKey& key, const char* base, Accent accent, uint8_t letterCase) {
    for (const char* b = base; *b != 0; ++b) {
        key.elements.push_back({kLetters + static_cast<uint32_t>(*b - 'a'), accent, letterCase});
    }
}

Accent CombiningAccent(char16_t c) {
    switch (c) {
    case 0x0300:
        return Grave;
    case 0x0301:
        return Acute;
    case 0x0302:
        return Circumflex;
    case 0x0303:
        return Tilde;
    case 0x0308:
        return Diaeresis;
    case 0x030A:
        return Ring;
    case 0x0327:
        return Cedilla;
    default:
        return Other;
    }
}

void AddCharacter(SortKey& key, char16_t c, size_t position) {
    uint8_t weight = 0;
    if (c == 0 || c == 0x00AD) {
        return;
    }
    if (IsIgnorable(c, weight)) {
        key.ignored.push_back({position, weight});
        return;
    }
    if (c == u' ') {
        key.elements.push_back({kSymbols, None, 0});
        return;
    }
    if (c == 0xA0) {
        key.elements.push_back({kSymbols + 1, None, 0});
        return;
    }
    if (c >= 0x09 && c <= 0x0D) {
        key.elements.push_back({kSymbols + 2 + (c - 0x09u), None, 0});
        return;
    }
    if (c < 0x80) {
        if (c >= u'0' && c <= u'9') {
            key.elements.push_back({kDigits + (c - u'0'), None, 0});
        } else if (c >= u'a' && c <= u'z') {
            key.elements.push_back({kLetters + (c - u'a'), None, 0});
        } else if (c >= u'A' && c <= u'Z') {
            key.elements.push_back({kLetters + (c - u'A'), None, 1});
        } else if (const char* arithmetic = std::strchr(kArithmeticSymbols, static_cast<char>(c))) {
            key.elements.push_back(
                {kLastSymbols + static_cast<uint32_t>(arithmetic - kArithmeticSymbols), None, 0});
        } else {
            const char* symbol = std::strchr(kAsciiSymbols, static_cast<char>(c));
            key.elements.push_back({kSymbols + 7 + static_cast<uint32_t>(symbol - kAsciiSymbols), None, 0});
        }
        return;
    }
    // A combining accent adds to the accent of the character before it; with none before it, it sorts
    // like the hyphen.
    if (c >= 0x0300 && c <= 0x036F) {
        if (key.lastWasElement) {
            key.elements.back().accent =
                static_cast<uint8_t>(key.elements.back().accent + CombiningAccent(c));
        } else {
            key.ignored.push_back({position, static_cast<uint8_t>(40 + CombiningAccent(c))});
        }
        return;
    }
    if (c >= 0xC0 && c <= 0xFF && c != 0xD7 && c != 0xF7) {
        // Upper case runs from 0xC0 to 0xDE, lower case 0x20 above; sharp s and y with diaeresis are
        // lower case with no upper case of their own here.
        bool lower = c >= 0xDF;
        char16_t entry = (c >= 0xE0 && c != 0xFF) ? static_cast<char16_t>(c - 0x20) : c;
        for (const Latin1Letter& letter : kLatin1Letters) {
            if (letter.code == entry) {
                AddLetters(key, letter.base, letter.accent, lower ? 0 : 1);
                return;
            }
        }
    }
    if (c == 0xAA || c == 0xBA) {
        AddLetters(key, c == 0xAA ? "a" : "o", None, 2);
        return;
    }
    if (c == 0xB2 || c == 0xB3 || c == 0xB9) {
        uint16_t digit = c == 0xB9 ? 1 : static_cast<uint16_t>(c - 0xB0);
        key.elements.push_back({kDigits + digit, None, 2});
        return;
    }
    if (c < 0x100) {
        key.elements.push_back({kHighSymbols + c, None, 0});
        return;
    }
    // The letters that Windows-1252 has beyond Latin-1.
    switch (c) {
    case 0x0152:
    case 0x0153:
        AddLetters(key, "oe", None, c == 0x0152 ? 1 : 0);
        return;
    case 0x0160:
    case 0x0161:
        AddLetters(key, "s", Other, c == 0x0160 ? 1 : 0);
        return;
    case 0x017D:
    case 0x017E:
        AddLetters(key, "z", Other, c == 0x017D ? 1 : 0);
        return;
    case 0x0178:
        AddLetters(key, "y", Diaeresis, 1);
        return;
    case 0x0192:
        AddLetters(key, "f", Other, 0);
        return;
    default:
        break;
    }
    // Latin letters with accents sort as the letter that the code page's best fit gives them.
    bool latin = (c >= 0x0100 && c <= 0x024F) || (c >= 0x1E00 && c <= 0x1EFF);
    int fit = latin ? standin::cp1252::BestFit(c) : -1;
    if ((fit >= 'a' && fit <= 'z') || (fit >= 'A' && fit <= 'Z')) {
        const char base[2] = {static_cast<char>(fit | 0x20), 0};
        AddLetters(key, base, Other, fit <= 'Z' ? 1 : 0);
    } else {
        // Punctuation, currency and other signs are symbols; the rest of the world's letters follow the
        // Latin ones.
        bool symbol =
            (c >= 0x2000 && c <= 0x2BFF) || (c >= 0x3000 && c <= 0x303F) || (c >= 0xFE30 && c <= 0xFE6F);
        key.elements.push_back({(symbol ? kHighSymbols : kOthers) + c, None, 0});
    }
}

SortKey MakeKey(BSTR text, ULONG flags) {
    SortKey key;
    UINT length = SysStringLen(text);
    for (UINT i = 0; i < length; ++i) {
        size_t before = key.elements.size();
        AddCharacter(key, text[i], i);
        if (text[i] < 0x0300 || text[i] > 0x036F) {
            key.lastWasElement = key.elements.size() != before;
        }
    }
    if (flags & NORM_IGNORESYMBOLS) {
        std::erase_if(key.elements, [](const Element& e) { return e.primary < kDigits; });
        key.ignored.clear();
    }
    for (Element& e : key.elements) {
        if (flags & NORM_IGNORENONSPACE) {
            e.accent = None;
        }
        if (flags & NORM_IGNORECASE) {
            e.letterCase = 0;
        }
    }
    return key;
}

template <class T, class Less>
int CompareSequences(const std::vector<T>& a, const std::vector<T>& b, Less less) {
    for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
        if (less(a[i], b[i])) {
            return -1;
        }
        if (less(b[i], a[i])) {
            return 1;
        }
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

int CompareKeys(const SortKey& a, const SortKey& b) {
    if (int r = CompareSequences(a.elements, b.elements,
                                 [](auto& x, auto& y) { return x.primary < y.primary; })) {
        return r;
    }
    if (int r =
            CompareSequences(a.elements, b.elements, [](auto& x, auto& y) { return x.accent < y.accent; })) {
        return r;
    }
    if (int r = CompareSequences(a.elements, b.elements,
                                 [](auto& x, auto& y) { return x.letterCase < y.letterCase; })) {
        return r;
    }
    // An ignorable character standing earlier weighs more.
    return CompareSequences(a.ignored, b.ignored, [](const Ignored& x, const Ignored& y) {
        return x.position != y.position ? x.position > y.position : x.weight < y.weight;
    });
}

int CompareCodeUnits(BSTR a, BSTR b) {
    UINT lengthA = SysStringLen(a), lengthB = SysStringLen(b);
    for (UINT i = 0; i < lengthA && i < lengthB; ++i) {
        if (a[i] != b[i]) {
            return a[i] < b[i] ? -1 : 1;
        }
    }
    return lengthA < lengthB ? -1 : lengthA > lengthB ? 1 : 0;
}

} // namespace

HRESULT WINAPI VarBstrCmp(BSTR bstrLeft, BSTR bstrRight, LCID lcid, ULONG dwFlags) {
    // A null text is the empty text.
    bool leftEmpty = SysStringLen(bstrLeft) == 0, rightEmpty = SysStringLen(bstrRight) == 0;
    if (leftEmpty || rightEmpty) {
        return leftEmpty && rightEmpty ? VARCMP_EQ : leftEmpty ? VARCMP_LT : VARCMP_GT;
    }
    int result = lcid == 0 ? CompareCodeUnits(bstrLeft, bstrRight)
                           : CompareKeys(MakeKey(bstrLeft, dwFlags), MakeKey(bstrRight, dwFlags));
    return result < 0 ? VARCMP_LT : result > 0 ? VARCMP_GT : VARCMP_EQ;
}
