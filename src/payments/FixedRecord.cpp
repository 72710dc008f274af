#include "payments/FixedRecord.h"

#include "payments/LabelRecords.h"
#include "support/CString.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

// A byte that would end or disturb the line if it reached the file.
char Printable(char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return (code < 0x20 || code == 0x7F) ? ' ' : byte;
}

// Copies `count` bytes of `text` to `out`, each control character as a blank. Fields are short: a
// plain loop without a branch per byte beats calling memcpy first.
void CopyPrintable(char* out, const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        out[i] = Printable(text[i]);
    }
}

} // namespace

template <int Length> FixedRecord<Length>::FixedRecord(std::span<const Field> layout) {
    std::memset(m_buffer, ' ', Length);
    m_buffer[Length] = '\r';
    m_buffer[Length + 1] = '\n';
    for (const Field& field : layout) {
        if (field.kind == FieldKind::Literal) {
            if (char* out = FieldStart(field)) {
                std::memcpy(out, field.literal.data(), static_cast<std::size_t>(field.width));
            }
        }
    }
}

template <int Length> char* FixedRecord<Length>::FieldStart(const Field& field) {
    if (field.start < 1 || field.width < 1 || field.start - 1 + field.width > Length) {
        return nullptr;
    }
    return m_buffer + (field.start - 1);
}

template <int Length> void FixedRecord<Length>::PutText(const Field& field, const char* text) {
    if (text) {
        PutText(field,
                std::string_view(text, strnlen(text, static_cast<std::size_t>(std::max(field.width, 0)))));
    }
}

template <int Length> void FixedRecord<Length>::PutText(const Field& field, std::string_view text) {
    char* out = FieldStart(field);
    if (!out) {
        return;
    }
    const std::size_t width = static_cast<std::size_t>(field.width);
    const std::size_t kept = std::min(width, text.size());
    CopyPrintable(out, text.data(), kept);
    std::memset(out + kept, ' ', width - kept);
}

template <int Length> void FixedRecord<Length>::PutZeroPadded(const Field& field, const char* text) {
    if (text) {
        PutZeroPadded(
            field, std::string_view(text, strnlen(text, static_cast<std::size_t>(std::max(field.width, 0)))));
    }
}

template <int Length> void FixedRecord<Length>::PutZeroPadded(const Field& field, std::string_view text) {
    char* out = FieldStart(field);
    if (!out) {
        return;
    }
    const std::size_t width = static_cast<std::size_t>(field.width);
    const std::size_t kept = std::min(width, text.size());
    const std::size_t zeros = width - kept;
    std::memset(out, '0', zeros);
    CopyPrintable(out + zeros, text.data(), kept);
}

template <int Length> void FixedRecord<Length>::PutNumber(const Field& field, LONG value) {
    char* out = FieldStart(field);
    if (!out) {
        return;
    }
    const bool negative = value < 0 && field.width > 1;
    const int digitCount = negative ? field.width - 1 : field.width;
    std::uint64_t magnitude = value < 0 ? std::uint64_t(-std::int64_t(value)) : std::uint64_t(value);
    if (value < 0 && !negative) {
        magnitude = 0; // a one-character field has no room for the sign
    }
    // Ten digits hold every 32-bit magnitude; only a narrower field can need the nearest value
    // that fits.
    if (digitCount < 10) {
        std::uint64_t largest = 0;
        for (int i = 0; i < digitCount; ++i) {
            largest = largest * 10 + 9;
        }
        if (magnitude > largest) {
            magnitude = largest;
        }
    }
    // The magnitude fits 32 bits, whose division by ten is cheaper than a 64-bit one.
    std::uint32_t rest = static_cast<std::uint32_t>(magnitude);
    for (int i = field.width - 1; i >= (negative ? 1 : 0); --i) {
        out[i] = static_cast<char>('0' + rest % 10);
        rest /= 10;
    }
    if (negative) {
        out[0] = '-';
    }
}

template <int Length> void FixedRecord<Length>::PutDate(const Field& field, DATE date) {
    char* out = FieldStart(field);
    if (!out || field.width != 6) {
        return;
    }
    // Every data record of a file carries the same processing date: its digits are worked out once
    // per thread and date (told apart by their bits, so that not-a-number dates match too).
    thread_local std::uint64_t cachedBits = 0;
    thread_local char cachedDigits[6] = {};
    std::uint64_t bits;
    std::memcpy(&bits, &date, sizeof bits);
    if (cachedDigits[0] == '\0' || bits != cachedBits) {
        const CString digits = FormatBacsDate(date);
        std::memset(cachedDigits, ' ', 5);
        std::memcpy(cachedDigits, static_cast<const char*>(digits),
                    std::min<std::size_t>(5, digits.GetLength()));
        cachedDigits[5] = '\0';
        cachedBits = bits;
    }
    out[0] = ' ';
    PutText(Field{field.start + 1, 5, FieldKind::Text}, cachedDigits);
}

template <int Length> void FixedRecord<Length>::WriteTo(FILE* file) const {
    if (file) {
        std::fwrite(m_buffer, 1, sizeof m_buffer, file);
    }
}

template class FixedRecord<kLabelRecordLength>;
template class FixedRecord<kDataRecordLength>;
