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
// Stands for a character outside the basic plane: the replacement character, which no rule keeps.
constexpr OLECHAR kOutsideThePlane = 0xFFFD;

// What each ASCII code unit folds to, worked out once from the rules below: in a name (never 0)
// and in a reference (0: left out).
struct AsciiFolds {
    char name[0x80] = {};
    char reference[0x80] = {};
};

constexpr char AsciiCapital(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c >= 'A' && c <= 'Z' ? c : 0;
}

constexpr AsciiFolds MakeAsciiFolds() {
    AsciiFolds folds;
    for (int unit = 0; unit < 0x80; ++unit) {
        const char c = static_cast<char>(unit);
        const bool digit = c >= '0' && c <= '9';
        const bool inSet = digit || c == ' ' || c == '.' || c == '&' || c == '/' || c == '-';
        // White space as the reference's rule has always kept it: blank, tab, line feed, vertical
        // tab, form feed, carriage return.
        const bool whiteSpace = c == ' ' || (c >= '\t' && c <= '\r');
        const char capital = AsciiCapital(c);
        folds.name[unit] = capital ? capital : inSet ? c : ' ';
        folds.reference[unit] = capital ? capital : digit ? c : whiteSpace ? ' ' : 0;
    }
    return folds;
}

constexpr AsciiFolds kAsciiFolds = MakeAsciiFolds();

// Walks `text` one character at a time, a surrogate pair counting as one character and a combining
// mark as none, and appends what each folds to, stopping at `limit`: an ASCII unit by the table
// `ascii` (0 leaving it out), any other character through `fold`. The ASCII units, nearly every
// unit of a payment's texts, take one table look-up and no branch of their own.
template <class Fold>
LONG FoldEach(const OLECHAR* text, char* out, LONG limit, const char (&ascii)[0x80], Fold fold) {
    LONG written = 0;
    if (!text) {
        return 0;
    }
    for (const OLECHAR* unit = text; written < limit; ++unit) {
        const OLECHAR code = *unit;
        if (static_cast<unsigned>(code) - 1u < 0x7Fu) { // 1 to 0x7F
            const char folded = ascii[code];
            out[written] = folded;
            written += folded != 0;
            continue;
        }
        if (code == 0) {
            break;
        }
        if (IsCombiningMark(code)) {
            continue;
        }
        if (IsHighSurrogate(code) && IsLowSurrogate(unit[1])) {
            ++unit; // one character outside the basic plane: no letter, digit or white space
            fold(kOutsideThePlane, out, written);
            continue;
        }
        fold(code, out, written);
    }
    return written;
}

} // namespace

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
    // Beyond ASCII only a letter with a diacritic is kept, as its plain capital.
    return FoldEach(text, out, limit, kAsciiFolds.name, [](OLECHAR unit, char* to, LONG& written) {
        const char capital = PlainCapital(unit);
        to[written++] = capital ? capital : ' ';
    });
}

LONG FoldReferenceToBacs(const OLECHAR* text, char* out, LONG limit) {
    return FoldEach(text, out, limit, kAsciiFolds.reference, [](OLECHAR unit, char* to, LONG& written) {
        if (const char capital = PlainCapital(unit)) {
            to[written++] = capital;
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
