// CString: the component's string class for all internal text.
//
// The text is 8-bit, in the ANSI code page. Each string exclusively owns at most one buffer; there is
// no sharing and no reference counting, and copies are deep. The length is never stored: it is the
// number of bytes before the first zero byte, so the text never holds a zero byte. Positions, counts
// and lengths are byte counts.
//
// Capacity only grows, and only to exactly the length needed; text that fits the current capacity is
// written into the existing buffer, so a string that once held long text keeps its large buffer.
//
// Failures are raised as StatusFailure (StatusError.h):
//   E_INVALIDARG  a null pointer where text is required, a negative count or start, a character index
//                 outside the text, or text that the code-page conversion refuses; the string is
//                 left unchanged.
//   E_OUTOFMEMORY a buffer cannot be allocated; a string that was growing is then empty (no buffer).
// Nothing is caught inside the class.
#pragma once

#include <windows.h>
#include <oleauto.h>

#include <concepts>
#include <cstddef>
#include <utility>

#include "StatusError.h"

class CString {
public:
    // The empty string; no buffer is allocated.
    CString() noexcept = default;
    CString(const CString& other);
    // Copies zero-terminated 8-bit text; null raises E_INVALIDARG.
    CString(const char* text);
    // Converts zero-terminated wide text through the ANSI code page (unmappable characters become
    // the code page's default character); null gives the empty string.
    CString(const OLECHAR* text);
    virtual ~CString();

    CString& operator=(const CString& other);
    // Null raises E_INVALIDARG.
    CString& operator=(const char* text);

    // Never null: the empty string gives a constant empty text. Valid until the string changes.
    operator const char*() const noexcept;

    // A new BSTR owned by the caller: the text converted to wide text through the ANSI code page.
    // The empty string gives an empty BSTR.
    BSTR AllocSysString() const;

    CString& operator+=(const CString& other);
    // Null raises E_INVALIDARG.
    CString& operator+=(const char* text);
    // Converted through the ANSI code page; null raises E_INVALIDARG.
    CString& operator+=(const OLECHAR* text);

    // A copy of the left operand with the right one appended; a null 8-bit operand raises
    // E_INVALIDARG.
    friend CString operator+(const CString& left, const CString& right);
    friend CString operator+(const CString& left, const char* right);
    friend CString operator+(const char* left, const CString& right);

    LONG GetLength() const noexcept;
    // The number of characters the buffer can hold, not counting the terminating zero; 0 without a
    // buffer.
    LONG GetAllocLength() const noexcept { return m_capacity; }

    // The byte at `index`; an index below 0 or not below the length raises E_INVALIDARG.
    char GetAt(LONG index) const;
    // Any integer type picks this operator rather than the built-in subscript of the text pointer; an
    // index outside the signed 32-bit range is outside the text too.
    template <std::integral Index> char operator[](Index index) const {
        if (!std::in_range<LONG>(index)) {
            RaiseStatus(E_INVALIDARG);
        }
        return GetAt(static_cast<LONG>(index));
    }

    // The first `count` bytes (the whole text when count passes the length). A negative count
    // raises E_INVALIDARG.
    CString Left(LONG count) const;
    // `count` bytes from `start`, the count cut at the end of the text; a start beyond the end gives
    // the empty string. A negative start or count raises E_INVALIDARG.
    CString Mid(LONG start, LONG count) const;
    // The last `count` bytes (the whole text when count passes the length). A negative count
    // raises E_INVALIDARG.
    CString Right(LONG count) const;

    // Searches step through the text one character at a time, a character being one byte of the
    // single-byte ANSI code page (Windows-1252). Each gives the byte position, or -1 when there is no
    // match or the string is empty. The zero byte never occurs in the text.
    LONG Find(char ch) const noexcept;
    LONG ReverseFind(char ch) const noexcept;
    // Null raises E_INVALIDARG.
    LONG Find(const char* text) const;

    // Removes leading space characters (code 32 only; tabs and other white space stay).
    void TrimLeft() noexcept;

    // Replaces the text with the printf-style result, formatted in a 256-byte area: a result longer
    // than 255 characters is cut to its first 255. A null format, or a format that the run-time
    // cannot render, raises E_INVALIDARG and leaves the string unchanged.
    [[gnu::format(printf, 2, 3)]] void Format(const char* format, ...);

    // Replaces the text with string resource `id` of `module`, cut to 255 characters. Gives TRUE
    // when the result is not empty; a missing resource gives the empty string and FALSE.
    BOOL LoadString(HINSTANCE module, UINT id);

    // Same bytes (case counts).
    friend bool operator==(const CString& left, const CString& right) noexcept;
    // Null raises E_INVALIDARG.
    friend bool operator!=(const CString& left, const char* right);

private:
    void WriteText(const char* text, size_t length);
    void AppendText(const char* text, size_t length);
    void CopyIntoBuffer(LONG offset, const char* text, size_t length);

    char* m_buffer = nullptr;
    LONG m_capacity = 0;
};
