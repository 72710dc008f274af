#include "statements/StatementText.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// White space as the C library's "C" locale knows it; the reader never depends on the process's
// locale.
bool IsCSpace(char ch) {
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\v' || ch == '\f' || ch == '\r';
}

bool IsDigit(char ch) {
    return ch >= '0' && ch <= '9';
}

// The value of the `length` characters at `text` by atoi's rules in the "C" locale (white space,
// sign, digits; 0 without digits), held to the range of int so that no digit string can overflow.
long long AtoiValue(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsCSpace(text[i])) {
        ++i;
    }
    bool negative = false;
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // Digits past this bound can only take the value further out of int's range.
    constexpr long long kBound = 100000000000LL;
    long long value = 0;
    for (; i < length && IsDigit(text[i]); ++i) {
        if (value < kBound) {
            value = value * 10 + (text[i] - '0');
        }
    }
    if (negative) {
        value = -value;
    }
    return value > INT_MAX ? INT_MAX : value < INT_MIN ? INT_MIN : value;
}

struct Piece {
    const char* start;
    size_t length;
};

// The first pieces (at most 3) of `text` between `separator` characters, as strtok gives them:
// runs of separators count as one and empty pieces are skipped. Gives how many there are.
size_t SplitPieces(const char* text, char separator, Piece (&pieces)[3]) {
    size_t count = 0;
    const char* p = text;
    while (*p != '\0' && count < std::size(pieces)) {
        while (*p == separator) {
            ++p;
        }
        if (*p == '\0') {
            break;
        }
        const char* start = p;
        while (*p != '\0' && *p != separator) {
            ++p;
        }
        pieces[count++] = {start, static_cast<size_t>(p - start)};
    }
    return count;
}

// Whether the `length` characters at `text` begin, by atoi's rules, with digits (after white space
// and a sign).
bool HasAtoiDigits(const char* text, size_t length) {
    size_t i = 0;
    while (i < length && IsCSpace(text[i])) {
        ++i;
    }
    if (i < length && (text[i] == '+' || text[i] == '-')) {
        ++i;
    }
    return i < length && IsDigit(text[i]);
}

// One written form of a date as read: its day, month and year by atoi's rules, whether each part
// had digits at all, and the automation date the conversion gives for them.
struct DateForm {
    bool pieces = false;    // the text gives three pieces in this form
    bool digits = false;    // each of the three begins with digits
    bool converted = false; // the conversion took the parts
    long long day = 0;
    long long month = 0;
    long long year = 0;
    DATE date = 0;
};

// One written form of a date: three pieces split at `separator`, in the order given by the three
// indexes (which piece holds the day, the month and the year). The form is converted when the text
// gives three pieces, the parts fit the calendar's fields and the conversion takes the date.
DateForm ReadDateForm(const char* text, char separator, int dayPiece, int monthPiece, int yearPiece) {
    DateForm form;
    Piece pieces[3];
    if (SplitPieces(text, separator, pieces) < 3) {
        return form;
    }
    form.pieces = true;
    if (pieces[0].start[0] == '"') {
        ++pieces[0].start;
        --pieces[0].length;
    }
    form.digits = HasAtoiDigits(pieces[0].start, pieces[0].length) &&
                  HasAtoiDigits(pieces[1].start, pieces[1].length) &&
                  HasAtoiDigits(pieces[2].start, pieces[2].length);
    form.day = AtoiValue(pieces[dayPiece].start, pieces[dayPiece].length);
    form.month = AtoiValue(pieces[monthPiece].start, pieces[monthPiece].length);
    form.year = AtoiValue(pieces[yearPiece].start, pieces[yearPiece].length);
    // The calendar's fields are 16-bit; a larger part must not wrap round into a valid one.
    if (form.day < 0 || form.day > 0xFFFF || form.month < 0 || form.month > 0xFFFF || form.year < 0 ||
        form.year > 0xFFFF) {
        return form;
    }
    SYSTEMTIME civil{};
    civil.wYear = static_cast<WORD>(form.year);
    civil.wMonth = static_cast<WORD>(form.month);
    civil.wDay = static_cast<WORD>(form.day);
    form.converted = SystemTimeToVariantTime(&civil, &form.date) != FALSE;
    return form;
}

// Whether a converted form names a day of the calendar: the conversion carries a day of 0 or past
// the month's end, and a month of 0, into the months around it, so the day it gives back is then
// another one.
bool NamesItsDay(const DateForm& form) {
    SYSTEMTIME back{};
    return form.digits && VariantTimeToSystemTime(form.date, &back) && back.wDay == form.day &&
           back.wMonth == form.month;
}

// ParseDate's choice of form: day/month/year when it converts to a date after 30 December 1899,
// else year-month-day when that converts, else day/month/year when that converted at all.
const DateForm* ChosenForm(const DateForm& dayFirst, const DateForm& yearFirst) {
    if (dayFirst.converted && dayFirst.date >= 0.000005) {
        return &dayFirst;
    }
    if (yearFirst.converted) {
        return &yearFirst;
    }
    return dayFirst.converted ? &dayFirst : nullptr;
}

DateForm DayFirstForm(const char* text) {
    return ReadDateForm(text, '/', 0, 1, 2);
}

DateForm YearFirstForm(const char* text) {
    return ReadDateForm(text, '-', 2, 1, 0);
}

// The power of ten of the leading digit of the decimal number in [begin, end) (digits, an optional
// fraction, an optional exponent): tells an amount too large for a double from one too small.
long long DecimalMagnitude(const char* begin, const char* end) {
    long long magnitude = 0;
    bool seenNonZero = false;
    bool inFraction = false;
    const char* p = begin;
    for (; p < end && (IsDigit(*p) || *p == '.'); ++p) {
        if (*p == '.') {
            inFraction = true;
        } else if (!seenNonZero) {
            if (*p != '0') {
                seenNonZero = true;
                if (inFraction) {
                    --magnitude;
                }
            } else if (inFraction) {
                --magnitude;
            }
        } else if (!inFraction) {
            ++magnitude;
        }
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        magnitude += AtoiValue(p + 1, static_cast<size_t>(end - p - 1));
    }
    return magnitude;
}

// Where the double quotes, the separators and the zero bytes stand in 64 characters: bit i for
// character i.
struct BlockMasks {
    std::uint64_t quotes;
    std::uint64_t separators;
    std::uint64_t zeros;
};

BlockMasks PortableMasksOf(const char* block, char separator) {
    BlockMasks masks{0, 0, 0};
    for (int i = 0; i < 64; ++i) {
        masks.quotes |= std::uint64_t(block[i] == '"') << i;
        masks.separators |= std::uint64_t(block[i] == separator) << i;
        masks.zeros |= std::uint64_t(block[i] == '\0') << i;
    }
    return masks;
}

#if defined(__SSE2__)
BlockMasks VectorMasksOf(const char* block, char separator) {
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i split = _mm_set1_epi8(separator);
    const __m128i zero = _mm_setzero_si128();
    BlockMasks masks{0, 0, 0};
    for (int i = 0; i < 4; ++i) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + 16 * i));
        masks.quotes |=
            std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, quote))))
            << (16 * i);
        masks.separators |=
            std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, split))))
            << (16 * i);
        masks.zeros |=
            std::uint64_t(static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, zero))))
            << (16 * i);
    }
    return masks;
}
#endif

// The number of bits set, worked out in the register: builds for processors in general have no
// population count instruction, and std::popcount then calls a library routine.
int BitCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555u;
    bits = (bits & 0x3333333333333333u) + ((bits >> 2) & 0x3333333333333333u);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0Fu;
    return static_cast<int>((bits * 0x0101010101010101u) >> 56);
}

// Bit i of the result is the parity of the bits 0 to i of `bits`.
std::uint64_t PrefixParity(std::uint64_t bits) {
    bits ^= bits << 1;
    bits ^= bits << 2;
    bits ^= bits << 4;
    bits ^= bits << 8;
    bits ^= bits << 16;
    bits ^= bits << 32;
    return bits;
}

// The walk of FindFieldEnds, 64 characters at a time: a separator counts when the number of quotes
// before it, with the state at the start, is even. A separator that is itself a double quote never
// counts, as in CountFields, where the quote test comes first. The walk ends at a zero byte. Each
// block's counted separators go to `take` as a mask, with the offset of the block's first character.
template <BlockMasks (*MasksOf)(const char*, char), class Take>
void WalkSeparators(const char* line, size_t length, char separator, bool& inQuotes, Take take) {
    std::uint64_t quoted = inQuotes ? ~std::uint64_t(0) : 0;
    for (size_t base = 0; base < length; base += 64) {
        BlockMasks masks;
        std::uint64_t valid = ~std::uint64_t(0);
        if (length - base >= 64) {
            masks = MasksOf(line + base, separator);
        } else if (length >= 64) {
            // The last characters, as the end of the 64 that end the line: no copy, and the
            // characters before them shifted out.
            const size_t shift = 64 - (length - base);
            masks = MasksOf(line + length - 64, separator);
            masks.quotes >>= shift;
            masks.separators >>= shift;
            masks.zeros >>= shift;
            valid = (std::uint64_t(1) << (length - base)) - 1;
        } else {
            // The last characters, in a block of their own with nothing after them.
            char tail[64] = {};
            std::memcpy(tail, line + base, length - base);
            masks = MasksOf(tail, separator);
            valid = (std::uint64_t(1) << (length - base)) - 1;
        }
        const std::uint64_t zeros = masks.zeros & valid;
        if (zeros != 0) {
            valid &= (zeros & (~zeros + 1)) - 1; // the characters before the first zero byte
        }
        masks.quotes &= valid;
        const std::uint64_t inside = PrefixParity(masks.quotes) ^ quoted;
        take(base, masks.separators & valid & ~masks.quotes & ~inside);
        // No quote stands past the last character, so the block's last bit is the state after it.
        quoted = (inside >> 63) != 0 ? ~std::uint64_t(0) : 0;
        if (zeros != 0) {
            break;
        }
    }
    inQuotes = quoted != 0;
}

template <BlockMasks (*MasksOf)(const char*, char)>
LONG FindSeparatorBlocksWith(const char* line, size_t length, char separator, std::uint64_t* blocks,
                             size_t& blockCount, bool& inQuotes) {
    LONG count = 0;
    blockCount = 0;
    WalkSeparators<MasksOf>(line, length, separator, inQuotes, [&](size_t, std::uint64_t counted) {
        blocks[blockCount++] = counted;
        count += BitCount(counted);
    });
    return count;
}

// The block walk with every offset taken from its masks: the reader's own path, whole.
template <BlockMasks (*MasksOf)(const char*, char)>
LONG FindFieldEndsWith(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    std::vector<std::uint64_t> blocks((length + 63) / 64);
    size_t blockCount = 0;
    const LONG count =
        FindSeparatorBlocksWith<MasksOf>(line, length, separator, blocks.data(), blockCount, inQuotes);
    LONG taken = 0;
    for (size_t block = 0; block < blockCount; ++block) {
        taken = TakeEnds(64 * block, blocks[block], ends, taken);
    }
    return count;
}

#if defined(__SSE2__)
constexpr BlockMasks (*kMasksOf)(const char*, char) = VectorMasksOf;
#else
constexpr BlockMasks (*kMasksOf)(const char*, char) = PortableMasksOf;
#endif

} // namespace

LONG TakeEnds(size_t base, std::uint64_t counted, LONG* ends, LONG count) {
    while (counted != 0) {
        ends[count++] = static_cast<LONG>(base) + std::countr_zero(counted);
        counted &= counted - 1;
    }
    return count;
}

LONG FindFieldEndsPortable(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    return FindFieldEndsWith<PortableMasksOf>(line, length, separator, ends, inQuotes);
}

LONG FindFieldEnds(const char* line, size_t length, char separator, LONG* ends, bool& inQuotes) {
    return FindFieldEndsWith<kMasksOf>(line, length, separator, ends, inQuotes);
}

LONG FindSeparatorBlocks(const char* line, size_t length, char separator, std::uint64_t* blocks,
                         size_t& blockCount, bool& inQuotes) {
    return FindSeparatorBlocksWith<kMasksOf>(line, length, separator, blocks, blockCount, inQuotes);
}

LONG CountFields(const char* text, char separator, bool& inQuotes) {
    if (text == nullptr) {
        return 0;
    }
    LONG count = 1;
    for (const char* p = text; *p != '\0'; ++p) {
        if (*p == '"') {
            inQuotes = !inQuotes;
        } else if (*p == separator && !inQuotes) {
            ++count;
        }
    }
    if (inQuotes && count > 0) {
        --count;
    }
    return count;
}

std::vector<std::string_view> SeparatedFields(const char* line, char separator) {
    std::vector<std::string_view> fields;
    if (line == nullptr) {
        return fields;
    }
    bool quoted = false;
    const char* fieldStart = line;
    for (const char* p = line; *p != '\0'; ++p) {
        if (*p == '"') {
            quoted = !quoted;
        } else if (*p == separator && !quoted) {
            fields.emplace_back(fieldStart, static_cast<size_t>(p - fieldStart));
            fieldStart = p + 1;
        }
    }
    return fields;
}

CString FieldText(std::string_view field) {
    char text[kFieldBufferSize];
    size_t length = std::min(field.size(), sizeof text - 1);
    std::memcpy(text, field.data(), length);
    text[length] = '\0';
    return CString(text);
}

std::optional<CString> GetField(const char* line, char separator, LONG n) {
    std::vector<std::string_view> fields = SeparatedFields(line, separator);
    if (n < 1 || static_cast<size_t>(n) > fields.size()) {
        return std::nullopt;
    }
    return FieldText(fields[static_cast<size_t>(n) - 1]);
}

void StripQuotes(CString& text) {
    LONG length = text.GetLength();
    if (length == 0 || text.Find('"') != 0 || text.ReverseFind('"') != length - 1) {
        return;
    }
    text = length >= 2 ? text.Mid(1, length - 2) : CString();
}

DATE ParseDate(const char* text) {
    if (text == nullptr) {
        return 0;
    }
    const DateForm dayFirst = DayFirstForm(text);
    // The second form is read only when the first does not give a date after 30 December 1899.
    const DateForm yearFirst = dayFirst.converted && dayFirst.date >= 0.000005 ? DateForm() : YearFirstForm(text);
    const DateForm* chosen = ChosenForm(dayFirst, yearFirst);
    return chosen != nullptr ? chosen->date : 0;
}

DateReading ReadDate(const char* text, DATE& date) {
    if (text == nullptr) {
        date = 0;
        return DateReading::Date;
    }
    const DateForm dayFirst = DayFirstForm(text);
    const DateForm yearFirst = dayFirst.converted && dayFirst.date >= 0.000005 ? DateForm() : YearFirstForm(text);
    if (const DateForm* chosen = ChosenForm(dayFirst, yearFirst)) {
        if (NamesItsDay(*chosen)) {
            date = chosen->date;
            return DateReading::Date;
        }
        return chosen->digits ? DateReading::NoSuchDate : DateReading::NotADate;
    }
    // Neither form converted: parts out of the calendar's range (a month above 12, a day above 31),
    // or no date written at all.
    if ((dayFirst.pieces && dayFirst.digits) || (yearFirst.pieces && yearFirst.digits)) {
        return DateReading::NoSuchDate;
    }
    bool blank = true;
    for (const char* p = text; *p != '\0'; ++p) {
        blank = blank && (*p == ' ' || *p == '\t');
    }
    if (blank) {
        date = 0;
        return DateReading::Date;
    }
    return DateReading::NotADate;
}

double ParseAmount(const char* text) {
    if (text == nullptr) {
        return 0.0;
    }
    const char* p = text;
    while (IsCSpace(*p)) {
        ++p;
    }
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // Digits must start the number: from_chars alone would also read "inf" and "nan".
    if (!IsDigit(*p) && !(*p == '.' && IsDigit(p[1]))) {
        return 0.0;
    }
    // The usual amount, at most 15 digits with no exponent ("-12.50", "1234.56"): its digits as a
    // whole number are exact in a double, and so is the power of ten it is divided by, so the one
    // rounding of the division gives the double nearest the text, as from_chars does. Only where
    // doubles are computed as doubles: the x87 unit of 32-bit x86 divides in a wider format and
    // rounds twice.
#if FLT_EVAL_METHOD == 0
    {
        static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
        std::uint64_t digits = 0;
        int count = 0;
        int fraction = 0;
        const char* q = p;
        for (; IsDigit(*q) && count <= 15; ++q, ++count) {
            digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
        }
        if (*q == '.') {
            for (++q; IsDigit(*q) && count <= 15; ++q, ++count, ++fraction) {
                digits = digits * 10 + static_cast<std::uint64_t>(*q - '0');
            }
        }
        if (count <= 15 && !IsDigit(*q) && *q != 'e' && *q != 'E') {
            const double value = static_cast<double>(digits) / kPowersOfTen[fraction];
            return negative ? -value : value;
        }
    }
#endif
    const char* end = p + std::strlen(p);
    double value = 0.0;
    auto [stop, error] = std::from_chars(p, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        value = DecimalMagnitude(p, stop) > 0 ? HUGE_VAL : 0.0;
    } else if (error != std::errc()) {
        value = 0.0;
    }
    return negative ? -value : value;
}

bool ReadAmount(const char* text, size_t length, double& amount) {
    size_t begin = 0;
    size_t end = length;
    while (begin < end && IsCSpace(text[begin])) {
        ++begin;
    }
    while (end > begin && IsCSpace(text[end - 1])) {
        --end;
    }
    if (begin == end) {
        amount = 0.0;
        return true;
    }
    // The number's shape, in one pass: sign, whole digits (grouped or not), fraction. An exponent
    // ("1e15") is no way to write an amount: such a line is not read.
    size_t i = begin;
    if (text[i] == '+' || text[i] == '-') {
        ++i;
    }
    size_t wholeDigits = 0;
    size_t groupDigits = 0; // digits since the last comma, or since the start
    size_t commas = 0;
    for (; i < end && (IsDigit(text[i]) || text[i] == ','); ++i) {
        if (text[i] == ',') {
            // A comma follows one to three digits at first, then exactly three.
            if (groupDigits == 0 || groupDigits > 3 || (commas > 0 && groupDigits != 3)) {
                return false;
            }
            ++commas;
            groupDigits = 0;
        } else {
            ++wholeDigits;
            ++groupDigits;
        }
    }
    if (commas > 0 && groupDigits != 3) {
        return false;
    }
    size_t fractionDigits = 0;
    if (i < end && text[i] == '.') {
        for (++i; i < end && IsDigit(text[i]); ++i) {
            ++fractionDigits;
        }
    }
    if (wholeDigits + fractionDigits == 0) {
        return false;
    }
    if (i != end) {
        return false;
    }
    double value = 0.0;
    if (commas == 0) {
        // ParseAmount stops at the white space that may follow the number.
        value = ParseAmount(text + begin);
    } else {
        // The digits without their commas; an amount fits a field, so a field's room is enough.
        char plain[kFieldBufferSize];
        size_t count = 0;
        for (size_t k = begin; k < end && count < sizeof plain - 1; ++k) {
            if (text[k] != ',') {
                plain[count++] = text[k];
            }
        }
        plain[count] = '\0';
        value = ParseAmount(plain);
    }
    if (!std::isfinite(value)) {
        return false;
    }
    amount = value;
    return true;
}
