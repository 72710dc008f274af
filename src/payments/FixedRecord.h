// Fixed-width text records of the payment file, described as field tables.
//
// A record layout is a table of fields, one per line, each with its first position (counted from 1),
// its width and its kind, in the order of the record; TilesRecord checks at compile time that the
// fields follow each other without gap or overlap and fill the record exactly. A FixedRecord starts
// as the layout's blanks and literals; the variable fields are then put in by value, each cut or
// filled to its width, so no value can move another field or change the record's length. The record
// is written with its carriage return and line feed in one write.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <cstddef>
#include <cstdio>
#include <span>
#include <string_view>

enum class FieldKind {
    Literal,        // fixed text of exactly the field's width
    Blank,          // blanks
    Text,           // left-justified: cut to the width, blanks added on the right
    ZeroPaddedText, // cut to the width, zeros added on the left (account numbers)
    ZeroFilled,     // a signed number, right-justified with leading zeros (the sign first)
    BacsDate,       // a blank, then the date's five yyddd digits
};

struct Field {
    int start;
    int width;
    FieldKind kind;
    std::string_view literal = {};
};

// True when the fields follow each other from position 1 to `length` with no gap or overlap, every
// literal is exactly as wide as its field and every date field is six wide.
constexpr bool TilesRecord(std::span<const Field> layout, int length) {
    int next = 1;
    for (const Field& field : layout) {
        if (field.start != next || field.width <= 0) {
            return false;
        }
        if (field.kind == FieldKind::Literal &&
            field.literal.size() != static_cast<std::size_t>(field.width)) {
            return false;
        }
        if (field.kind == FieldKind::BacsDate && field.width != 6) {
            return false;
        }
        next += field.width;
    }
    return next == length + 1;
}

// One record of `Length` characters and its line end, built in place.
template <int Length> class FixedRecord {
public:
    static constexpr int kLength = Length;

    // The layout's blanks and literals; every other field starts blank.
    explicit FixedRecord(std::span<const Field> layout);

    // Text: the bytes of `text` cut to the width and filled with blanks. Bytes that would break the
    // line (control characters, including carriage return, line feed and tab) are written as blanks.
    // Zero-terminated text ends at its null byte; in a counted view a null byte is a control
    // character like the others.
    void PutText(const Field& field, const char* text);
    void PutText(const Field& field, std::string_view text);
    // ZeroPaddedText: `text` cut to the width, with zeros added on the left; control characters as
    // in PutText.
    void PutZeroPadded(const Field& field, const char* text);
    void PutZeroPadded(const Field& field, std::string_view text);
    // ZeroFilled: `value` in decimal with leading zeros, a minus sign first when negative. A value
    // whose digits do not fit is written as the nearest value that fits (all nines, with the sign).
    void PutNumber(const Field& field, LONG value);
    // BacsDate: a blank and FormatBacsDate(date).
    void PutDate(const Field& field, DATE date);

    // The record and its carriage return and line feed, in one write; nothing for a null file.
    void WriteTo(FILE* file) const;

private:
    char* FieldStart(const Field& field);

    char m_buffer[Length + 2];
};

// The record lengths of the payment file.
constexpr int kLabelRecordLength = 80;
constexpr int kDataRecordLength = 106;

extern template class FixedRecord<kLabelRecordLength>;
extern template class FixedRecord<kDataRecordLength>;
