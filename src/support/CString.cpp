#include "CString.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

namespace {

// Formatting and string resources work in an area of this many bytes, the zero byte included.
constexpr int kTextAreaSize = 256;

const char kEmptyText[] = "";

const char* RequireText(const char* text) {
    if (text == nullptr) {
        RaiseStatus(E_INVALIDARG);
    }
    return text;
}

// A capacity is a signed 32-bit count, so no text longer than that can ever be held.
LONG CapacityFor(size_t length) {
    if (length > static_cast<size_t>(std::numeric_limits<LONG>::max())) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    return static_cast<LONG>(length);
}

// The length in bytes of the character at `p` in the ANSI code page: 2 for the lead byte of a
// double-byte character followed by its trail byte, else 1. The searches step through text only by
// this function, so that they never split a double-byte character. The lead bytes of every
// double-byte code page lie above 0x7F, so a byte below it is one character without asking.
size_t CharacterLength(const char* p) {
    const BYTE byte = static_cast<BYTE>(*p);
    return byte >= 0x80 && IsDBCSLeadByte(byte) && p[1] != '\0' ? 2 : 1;
}

} // namespace

CString::CString(const CString& other) {
    const char* text = other;
    WriteText(text, std::strlen(text));
}

CString::CString(const char* text) {
    RequireText(text);
    WriteText(text, std::strlen(text));
}

CString::CString(const OLECHAR* text) {
    if (text == nullptr) {
        return;
    }
    // The size asked for counts the terminating zero.
    int size = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
    if (size == 0) {
        RaiseStatus(E_INVALIDARG);
    }
    if (size == 1) {
        return;
    }
    m_buffer = new (std::nothrow) char[size];
    if (m_buffer == nullptr) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    m_capacity = size - 1;
    if (WideCharToMultiByte(CP_ACP, 0, text, -1, m_buffer, size, nullptr, nullptr) == 0) {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_capacity = 0;
        RaiseStatus(E_INVALIDARG);
    }
}

CString::~CString() {
    delete[] m_buffer;
}

CString& CString::operator=(const CString& other) {
    if (this != &other) {
        const char* text = other;
        WriteText(text, std::strlen(text));
    }
    return *this;
}

CString& CString::operator=(const char* text) {
    RequireText(text);
    WriteText(text, std::strlen(text));
    return *this;
}

CString::operator const char*() const noexcept {
    return m_buffer != nullptr ? m_buffer : kEmptyText;
}

BSTR CString::AllocSysString() const {
    LONG length = GetLength();
    int wideLength = 0;
    if (length > 0) {
        wideLength = MultiByteToWideChar(CP_ACP, 0, m_buffer, length, nullptr, 0);
        if (wideLength == 0) {
            RaiseStatus(E_INVALIDARG);
        }
    }
    // SysAllocStringLen writes the terminating zero after the wideLength characters.
    BSTR result = SysAllocStringLen(nullptr, static_cast<UINT>(wideLength));
    if (result == nullptr) {
        RaiseStatus(E_OUTOFMEMORY);
    }
    if (wideLength > 0 && MultiByteToWideChar(CP_ACP, 0, m_buffer, length, result, wideLength) == 0) {
        SysFreeString(result);
        RaiseStatus(E_INVALIDARG);
    }
    return result;
}

CString& CString::operator+=(const CString& other) {
    const char* text = other;
    AppendText(text, std::strlen(text));
    return *this;
}

CString& CString::operator+=(const char* text) {
    RequireText(text);
    AppendText(text, std::strlen(text));
    return *this;
}

CString& CString::operator+=(const OLECHAR* text) {
    if (text == nullptr) {
        RaiseStatus(E_INVALIDARG);
    }
    CString converted(text);
    return *this += converted;
}

CString operator+(const CString& left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

CString operator+(const CString& left, const char* right) {
    RequireText(right);
    CString result(left);
    result += right;
    return result;
}

CString operator+(const char* left, const CString& right) {
    CString result(left);
    result += right;
    return result;
}

LONG CString::GetLength() const noexcept {
    return m_buffer != nullptr ? static_cast<LONG>(std::strlen(m_buffer)) : 0;
}

char CString::GetAt(LONG index) const {
    if (index < 0 || index >= GetLength()) {
        RaiseStatus(E_INVALIDARG);
    }
    return m_buffer[index];
}

CString CString::Left(LONG count) const {
    if (count < 0) {
        RaiseStatus(E_INVALIDARG);
    }
    LONG length = GetLength();
    CString result;
    result.WriteText(static_cast<const char*>(*this), static_cast<size_t>(count < length ? count : length));
    return result;
}

CString CString::Mid(LONG start, LONG count) const {
    if (start < 0 || count < 0) {
        RaiseStatus(E_INVALIDARG);
    }
    LONG length = GetLength();
    CString result;
    if (start < length) {
        LONG available = length - start;
        result.WriteText(m_buffer + start, static_cast<size_t>(count < available ? count : available));
    }
    return result;
}

CString CString::Right(LONG count) const {
    if (count < 0) {
        RaiseStatus(E_INVALIDARG);
    }
    LONG length = GetLength();
    LONG taken = count < length ? count : length;
    CString result;
    result.WriteText(static_cast<const char*>(*this) + (length - taken), static_cast<size_t>(taken));
    return result;
}

LONG CString::Find(char ch) const noexcept {
    if (m_buffer == nullptr || ch == '\0') {
        return -1;
    }
    for (const char* p = m_buffer; *p != '\0'; p += CharacterLength(p)) {
        if (*p == ch) {
            return static_cast<LONG>(p - m_buffer);
        }
    }
    return -1;
}

LONG CString::ReverseFind(char ch) const noexcept {
    LONG found = -1;
    if (m_buffer == nullptr || ch == '\0') {
        return found;
    }
    for (const char* p = m_buffer; *p != '\0'; p += CharacterLength(p)) {
        if (*p == ch) {
            found = static_cast<LONG>(p - m_buffer);
        }
    }
    return found;
}

LONG CString::Find(const char* text) const {
    RequireText(text);
    if (m_buffer == nullptr || m_buffer[0] == '\0') {
        return -1;
    }
    size_t textLength = std::strlen(text);
    if (textLength == 0) {
        return 0;
    }
    // Only a character that starts as the text does is compared whole: most are passed over at the
    // cost of one byte's test (a statement header is searched for twenty headings).
    const char first = text[0];
    for (const char* p = m_buffer; *p != '\0'; p += CharacterLength(p)) {
        if (*p == first && std::strncmp(p, text, textLength) == 0) {
            return static_cast<LONG>(p - m_buffer);
        }
    }
    return -1;
}

void CString::TrimLeft() noexcept {
    if (m_buffer == nullptr) {
        return;
    }
    size_t spaces = 0;
    while (m_buffer[spaces] == ' ') {
        ++spaces;
    }
    if (spaces > 0) {
        // Moves the terminating zero too; the buffer and its capacity stay.
        std::memmove(m_buffer, m_buffer + spaces, std::strlen(m_buffer + spaces) + 1);
    }
}

void CString::Format(const char* format, ...) {
    RequireText(format);
    char area[kTextAreaSize];
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(area, sizeof area, format, arguments);
    va_end(arguments);
    if (written < 0) {
        RaiseStatus(E_INVALIDARG);
    }
    area[kTextAreaSize - 1] = '\0';
    WriteText(area, std::strlen(area));
}

BOOL CString::LoadString(HINSTANCE module, UINT id) {
    char area[kTextAreaSize];
    int loaded = ::LoadStringA(module, id, area, kTextAreaSize);
    if (loaded <= 0) {
        area[0] = '\0';
    }
    area[kTextAreaSize - 1] = '\0';
    WriteText(area, std::strlen(area));
    return area[0] != '\0' ? TRUE : FALSE;
}

bool operator==(const CString& left, const CString& right) noexcept {
    return std::strcmp(left, right) == 0;
}

bool operator!=(const CString& left, const char* right) {
    RequireText(right);
    return std::strcmp(left, right) != 0;
}

// Writes `length` bytes of `text` as the whole text. A buffer too small is given up first, so a
// failed allocation leaves the string empty without a buffer. `text` may lie inside this string's
// own buffer only when it fits the capacity, and then it is moved in place.
void CString::WriteText(const char* text, size_t length) {
    LONG needed = CapacityFor(length);
    if (needed > m_capacity) {
        delete[] m_buffer;
        m_buffer = nullptr;
        m_capacity = 0;
        m_buffer = new (std::nothrow) char[length + 1];
        if (m_buffer == nullptr) {
            RaiseStatus(E_OUTOFMEMORY);
        }
        m_capacity = needed;
    }
    if (m_buffer == nullptr) {
        return;
    }
    CopyIntoBuffer(0, text, length);
}

// Appends `length` bytes of `text`, which may lie inside this string's own buffer: a new buffer is
// filled before the old one is freed.
void CString::AppendText(const char* text, size_t length) {
    if (length == 0) {
        return;
    }
    LONG oldLength = GetLength();
    LONG needed = CapacityFor(static_cast<size_t>(oldLength) + length);
    if (needed > m_capacity) {
        char* grown = new (std::nothrow) char[static_cast<size_t>(needed) + 1];
        if (grown == nullptr) {
            delete[] m_buffer;
            m_buffer = nullptr;
            m_capacity = 0;
            RaiseStatus(E_OUTOFMEMORY);
        }
        if (oldLength > 0) {
            std::memcpy(grown, m_buffer, static_cast<size_t>(oldLength));
        }
        std::memcpy(grown + oldLength, text, length);
        grown[needed] = '\0';
        delete[] m_buffer;
        m_buffer = grown;
        m_capacity = needed;
        return;
    }
    CopyIntoBuffer(oldLength, text, length);
}

// Copies `length` bytes to `offset` and writes the terminating zero after them; the copy must stay
// within the capacity.
void CString::CopyIntoBuffer(LONG offset, const char* text, size_t length) {
    if (offset < 0 || length > static_cast<size_t>(m_capacity - offset)) {
        RaiseStatus(E_INVALIDARG);
    }
    std::memmove(m_buffer + offset, text, length);
    m_buffer[static_cast<size_t>(offset) + length] = '\0';
}
