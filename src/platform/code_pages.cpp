// MultiByteToWideChar and WideCharToMultiByte for the ANSI code page (Windows-1252) and UTF-8.
#include "code_page_1252.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace {

// Bytes 0x80 to 0x9F; the five bytes that Windows-1252 leaves undefined stand for the control
// characters of the same value, so that every byte survives a round trip.
constexpr WCHAR kHighControls[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

struct BestFitEntry {
    WCHAR wide;
    unsigned char byte;
};

constexpr BestFitEntry kBestFit[] = {
#include "best_fit_1252.inc"
};

// BestFit finds its entry by binary search, which needs ascending wide characters; a misplaced row
// stops the build here instead of making lookups miss.
static_assert(std::is_sorted(std::begin(kBestFit), std::end(kBestFit),
                             [](const BestFitEntry& a, const BestFitEntry& b) { return a.wide < b.wide; }));

enum class CodePage { Windows1252, Utf8, Unknown };

// CP_ACP and CP_THREAD_ACP mean 1252 here, in agreement with GetACP. Any other number gives
// Unknown, which both conversions turn into ERROR_INVALID_PARAMETER.
CodePage Resolve(UINT codePage) {
    switch (codePage) {
    case CP_ACP:
    case CP_THREAD_ACP:
    case 1252:
        return CodePage::Windows1252;
    case CP_UTF8:
        return CodePage::Utf8;
    default:
        return CodePage::Unknown;
    }
}

// Writes one output unit, counting those that do not fit; the conversion fails afterwards when any
// did not, leaving the buffer filled as far as it goes (as on Windows).
template <class Unit> struct Output {
    Unit* buffer;
    // Zero asks for the size only: nothing is written, so `buffer` may then be null.
    int capacity;
    int count = 0;
    void Put(Unit unit) {
        if (capacity > 0 && count < capacity) {
            buffer[count] = unit;
        }
        // Counts past the capacity too, so that Finish can tell an overflow and a size query gets
        // the full length.
        ++count;
    }
    int Finish() const {
        if (capacity > 0 && count > capacity) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return 0;
        }
        return count;
    }
};

// One code point from UTF-8; a malformed sequence gives U+FFFD for its longest well-formed start.
uint32_t DecodeUtf8(const unsigned char*& p, const unsigned char* end, bool& malformed) {
    // Reads without testing for the end, so the caller must make sure that p is before `end`. At
    // least one byte is always consumed, which keeps the caller's loop moving.
    unsigned char lead = *p++;
    if (lead < 0x80) {
        return lead;
    }
    int more = 0;
    uint32_t value = 0;
    // The range allowed for the next continuation byte. Four lead bytes narrow it for the first
    // one: E0 and F0 to shut out overlong forms, ED to shut out surrogates (ED A0 would start
    // U+D800), F4 to stay within U+10FFFF.
    unsigned char low = 0x80, high = 0xBF;
    // C0 and C1 are left out because they could only begin overlong forms of ASCII characters;
    // they end in the malformed branch below.
    if (lead >= 0xC2 && lead <= 0xDF) {
        more = 1;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        more = 2;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        more = 3;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        malformed = true;
        return 0xFFFD;
    }
    for (int i = 0; i < more; ++i) {
        // The byte that does not fit is not consumed and is decoded afresh by the next call: E2 82
        // 41 gives U+FFFD and then "A".
        if (p == end || *p < low || *p > high) {
            malformed = true;
            return 0xFFFD;
        }
        // Each continuation byte adds six bits: E2 82 AC goes from 0x2 through 0x82 to 0x20AC.
        value = (value << 6) | (*p++ & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return value;
}

// The rules both conversions share. A negative source length passes, as it means zero-terminated
// text, but zero is refused. The destination may be null only when its size is 0, and it may not
// start where the source does.
bool ValidArguments(const void* source, int sourceLength, const void* destination, int destinationSize) {
    return source != nullptr && sourceLength != 0 && destinationSize >= 0 &&
           (destination != nullptr || destinationSize == 0) && source != destination;
}

} // namespace

WCHAR standin::cp1252::ToWide(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHighControls[byte - 0x80] : static_cast<WCHAR>(byte);
}

int standin::cp1252::FromWide(WCHAR wide) {
    // Wide characters 0x80 to 0x9F must go through the table: 0x81 is found there and gives byte
    // 0x81, but 0x80 is not and gives -1, since that byte stands for 0x20AC.
    if (wide < 0x80 || (wide >= 0xA0 && wide <= 0xFF)) {
        return wide;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHighControls[i] == wide) {
            return 0x80 + i;
        }
    }
    return -1;
}

int standin::cp1252::BestFit(WCHAR wide) {
    auto entry = std::lower_bound(std::begin(kBestFit), std::end(kBestFit), wide,
                                  [](const BestFitEntry& e, WCHAR w) { return e.wide < w; });
    // The search gives the first entry not below `wide`, which may be a later character or the
    // table's end, hence both tests.
    return entry != std::end(kBestFit) && entry->wide == wide ? entry->byte : -1;
}

UINT WINAPI GetACP(void) {
    return 1252;
}

int WINAPI MultiByteToWideChar(UINT CodePage, DWORD dwFlags, LPCCH lpMultiByteStr, int cbMultiByte,
                               LPWSTR lpWideCharStr, int cchWideChar) {
    ::CodePage page = Resolve(CodePage);
    if (page == ::CodePage::Unknown ||
        !ValidArguments(lpMultiByteStr, cbMultiByte, lpWideCharStr, cchWideChar)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed = page == ::CodePage::Utf8 ? MB_ERR_INVALID_CHARS : MB_PRECOMPOSED | MB_ERR_INVALID_CHARS;
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // With a negative length the terminating zero is converted and counted as well; with an
    // explicit length the output gets a terminator only if the source range holds one.
    size_t length = cbMultiByte < 0 ? std::strlen(lpMultiByteStr) + 1 : static_cast<size_t>(cbMultiByte);
    const auto* p = reinterpret_cast<const unsigned char*>(lpMultiByteStr);
    const unsigned char* end = p + length;
    Output<WCHAR> out{lpWideCharStr, cchWideChar};
    if (page == ::CodePage::Windows1252) {
        for (; p < end; ++p) {
            out.Put(standin::cp1252::ToWide(*p));
        }
    } else {
        bool malformed = false;
        while (p < end) {
            uint32_t code = DecodeUtf8(p, end, malformed);
            if (code >= 0x10000) {
                // A code point above U+FFFF takes two units: U+1F600 less 0x10000 is 0xF600,
                // giving D83D and DE00.
                out.Put(static_cast<WCHAR>(0xD800 + ((code - 0x10000) >> 10)));
                out.Put(static_cast<WCHAR>(0xDC00 + ((code - 0x10000) & 0x3FF)));
            } else {
                out.Put(static_cast<WCHAR>(code));
            }
        }
        // Tested only after the whole text is converted, so the buffer may already be written when
        // this fails, and this error comes before a buffer that is too small.
        if (malformed && (dwFlags & MB_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    return out.Finish();
}

int WINAPI WideCharToMultiByte(UINT CodePage, DWORD dwFlags, LPCWCH lpWideCharStr, int cchWideChar,
                               LPSTR lpMultiByteStr, int cbMultiByte, LPCCH lpDefaultChar,
                               LPBOOL lpUsedDefaultChar) {
    ::CodePage page = Resolve(CodePage);
    if (page == ::CodePage::Unknown ||
        !ValidArguments(lpWideCharStr, cchWideChar, lpMultiByteStr, cbMultiByte)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    DWORD allowed = page == ::CodePage::Utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    if (dwFlags & ~allowed) {
        SetLastError(ERROR_INVALID_FLAGS);
        return 0;
    }
    // UTF-8 can express every code point, so a default character, or a request to report its use,
    // is refused rather than ignored.
    if (page == ::CodePage::Utf8 && (lpDefaultChar != nullptr || lpUsedDefaultChar != nullptr)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    size_t length = 0;
    if (cchWideChar < 0) {
        while (lpWideCharStr[length] != 0) {
            ++length;
        }
        ++length;
    } else {
        length = static_cast<size_t>(cchWideChar);
    }
    const WCHAR* p = lpWideCharStr;
    const WCHAR* end = p + length;
    Output<char> out{lpMultiByteStr, cbMultiByte};
    if (page == ::CodePage::Windows1252) {
        char defaultChar = lpDefaultChar != nullptr ? *lpDefaultChar : '?';
        BOOL usedDefault = FALSE;
        for (; p < end; ++p) {
            // An exact byte comes first, then the best fit unless the flag forbids it, and last
            // the default character. Only that last step counts as using the default.
            int byte = standin::cp1252::FromWide(*p);
            if (byte < 0 && !(dwFlags & WC_NO_BEST_FIT_CHARS)) {
                byte = standin::cp1252::BestFit(*p);
            }
            if (byte < 0) {
                usedDefault = TRUE;
                out.Put(defaultChar);
            } else {
                out.Put(static_cast<char>(byte));
            }
        }
        if (lpUsedDefaultChar != nullptr) {
            *lpUsedDefaultChar = usedDefault;
        }
    } else {
        bool malformed = false;
        while (p < end) {
            uint32_t code = *p++;
            // The test of p against `end` comes before the second unit is read, so a high
            // surrogate at the end of the text counts as unpaired.
            if (code >= 0xD800 && code <= 0xDBFF && p < end && *p >= 0xDC00 && *p <= 0xDFFF) {
                // Reverses the split above: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
                code = 0x10000 + ((code - 0xD800) << 10) + (*p++ - 0xDC00);
            } else if (code >= 0xD800 && code <= 0xDFFF) {
                // An unpaired surrogate is written as U+FFFD, three bytes, and fails the call only
                // under WC_ERR_INVALID_CHARS.
                malformed = true;
                code = 0xFFFD;
            }
            if (code < 0x80) {
                out.Put(static_cast<char>(code));
            } else if (code < 0x800) {
                out.Put(static_cast<char>(0xC0 | (code >> 6)));
                out.Put(static_cast<char>(0x80 | (code & 0x3F)));
            } else if (code < 0x10000) {
                // Four, six and six bits: 0x20AC gives E2 82 AC.
                out.Put(static_cast<char>(0xE0 | (code >> 12)));
                out.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.Put(static_cast<char>(0x80 | (code & 0x3F)));
            } else {
                out.Put(static_cast<char>(0xF0 | (code >> 18)));
                out.Put(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
                out.Put(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
                out.Put(static_cast<char>(0x80 | (code & 0x3F)));
            }
        }
        if (malformed && (dwFlags & WC_ERR_INVALID_CHARS)) {
            SetLastError(ERROR_NO_UNICODE_TRANSLATION);
            return 0;
        }
    }
    return out.Finish();
}

// Windows-1252 has one byte for each character, so no byte leads a pair.
BOOL WINAPI IsDBCSLeadByte(BYTE) {
    return FALSE;
}
