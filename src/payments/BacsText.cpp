#include "payments/BacsText.h"

#include "support/ComPtr.h"

#include <algorithm>
#include <iterator>
#include <string>

namespace {

struct PlainLetter {
    OLECHAR unit;
    char capital;
};

constexpr PlainLetter kPlainLetters[] = {
#include "payments/BacsLetters.inc"
};

constexpr bool SortedByUnit() {
    for (size_t i = 1; i < std::size(kPlainLetters); ++i) {
        if (kPlainLetters[i - 1].unit >= kPlainLetters[i].unit) {
            return false;
        }
    }
    return true;
}
static_assert(SortedByUnit(), "the letters are looked up by binary search");

bool IsHighSurrogate(OLECHAR unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool IsLowSurrogate(OLECHAR unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}
bool IsCombiningMark(OLECHAR unit) {
    return unit >= 0x0300 && unit <= 0x036F;
}
bool IsDigit(OLECHAR unit) {
    return unit >= '0' && unit <= '9';
}
// White space as the reference's rule has always kept it: blank, tab, line feed, vertical tab,
// form feed, carriage return.
bool IsWhiteSpace(OLECHAR unit) {
    return unit == ' ' || (unit >= '\t' && unit <= '\r');
}

// Stands for a character outside the basic plane: the replacement character, which no rule keeps.
constexpr OLECHAR kOutsideThePlane = 0xFFFD;

// Walks `text` one character at a time, a surrogate pair counting as one character and a combining
// mark as none, and gives each to `fold`, which appends what it makes of it; stops at `limit`.
template <class Fold> LONG FoldEach(const OLECHAR* text, char* out, LONG limit, Fold fold) {
    LONG written = 0;
    if (!text) {
        return 0;
    }
    for (const OLECHAR* unit = text; *unit != 0 && written < limit; ++unit) {
        if (IsCombiningMark(*unit)) {
            continue;
        }
        if (IsHighSurrogate(*unit) && IsLowSurrogate(unit[1])) {
            ++unit; // one character outside the basic plane: no letter, digit or white space
            fold(kOutsideThePlane, out, written);
            continue;
        }
        fold(*unit, out, written);
    }
    return written;
}

} // namespace

bool IsBacsCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' || c == '.' || c == '&' || c == '/' ||
           c == '-';
}

char PlainCapital(OLECHAR unit) {
    if (unit >= 'A' && unit <= 'Z') {
        return static_cast<char>(unit);
    }
    if (unit >= 'a' && unit <= 'z') {
        return static_cast<char>(unit - 'a' + 'A');
    }
    if (unit < 0xC0) {
        return 0;
    }
    const PlainLetter* found =
        std::lower_bound(std::begin(kPlainLetters), std::end(kPlainLetters), unit,
                         [](const PlainLetter& letter, OLECHAR wanted) { return letter.unit < wanted; });
    return found != std::end(kPlainLetters) && found->unit == unit ? found->capital : 0;
}

LONG FoldToBacs(const OLECHAR* text, char* out, LONG limit) {
    return FoldEach(text, out, limit, [](OLECHAR unit, char* to, LONG& written) {
        if (const char capital = PlainCapital(unit)) {
            to[written++] = capital;
        } else if (unit < 0x80 && IsBacsCharacter(static_cast<char>(unit))) {
            to[written++] = static_cast<char>(unit);
        } else {
            to[written++] = ' ';
        }
    });
}

LONG FoldReferenceToBacs(const OLECHAR* text, char* out, LONG limit) {
    return FoldEach(text, out, limit, [](OLECHAR unit, char* to, LONG& written) {
        if (const char capital = PlainCapital(unit)) {
            to[written++] = capital;
        } else if (IsDigit(unit)) {
            to[written++] = static_cast<char>(unit);
        } else if (IsWhiteSpace(unit)) {
            to[written++] = ' ';
        }
    });
}

CString FoldToBacs(const CString& text) {
    if (text.GetLength() == 0) {
        return text;
    }
    const UniqueBstr wide(text.AllocSysString());
    std::string folded(SysStringLen(wide.Get()), ' ');
    folded.resize(
        static_cast<size_t>(FoldToBacs(wide.Get(), folded.data(), static_cast<LONG>(folded.size()))));
    return CString(folded.c_str());
}
