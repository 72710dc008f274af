#include "statements/StatementLines.h"

#include <algorithm>
#include <bit>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr unsigned char kUtf8Mark[] = {0xEF, 0xBB, 0xBF};
constexpr unsigned kReplacement = 0xFFFD;

// The offset of the first carriage return or line feed among the `count` bytes at `text`, or
// `count` when there is none: 64 bytes at a time with one test of them all (a line is most often
// longer), then sixteen at a time, the rest one by one.
size_t LineEndIn(const char* text, size_t count) {
    size_t i = 0;
#if defined(__SSE2__)
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i lineFeed = _mm_set1_epi8('\n');
    auto endsIn = [&](size_t at) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + at));
        return _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed));
    };
    for (; i + 64 <= count; i += 64) {
        const __m128i any =
            _mm_or_si128(_mm_or_si128(endsIn(i), endsIn(i + 16)), _mm_or_si128(endsIn(i + 32), endsIn(i + 48)));
        if (_mm_movemask_epi8(any) != 0) {
            break; // the sixteen-byte steps below find it within these 64
        }
    }
    for (; i + 16 <= count; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text + i));
        const int ends = _mm_movemask_epi8(
            _mm_or_si128(_mm_cmpeq_epi8(bytes, carriageReturn), _mm_cmpeq_epi8(bytes, lineFeed)));
        if (ends != 0) {
            return i + static_cast<size_t>(std::countr_zero(static_cast<unsigned>(ends)));
        }
    }
#endif
    for (; i < count; ++i) {
        if (text[i] == '\r' || text[i] == '\n') {
            return i;
        }
    }
    return count;
}

// Writes the UTF-8 form of the code point `c` at `out`; gives the bytes written.
size_t PutUtf8(unsigned c, char* out) {
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

} // namespace

CStatementLines::~CStatementLines() {
    if (m_file != INVALID_HANDLE_VALUE) {
        // Read only: a failed close loses nothing.
        CloseHandle(m_file);
    }
}

bool CStatementLines::Open(const char* path) {
    m_block.reset(new char[kBlockSize]);
    // Read through the system's own handle, so that the system's reason for a file that cannot be
    // opened, or read, is at hand.
    m_file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
    if (m_file == INVALID_HANDLE_VALUE) {
        m_openError = GetLastError();
        if (m_openError == ERROR_SUCCESS) {
            m_openError = ERROR_ACCESS_DENIED;
        }
        return false;
    }
    return true;
}

size_t CStatementLines::Read(char* bytes, size_t count) {
    size_t done = 0;
    while (done < count && m_readError == ERROR_SUCCESS) {
        DWORD read = 0;
        SetLastError(ERROR_SUCCESS);
        if (!ReadFile(m_file, bytes + done, static_cast<DWORD>(count - done), &read, nullptr)) {
            m_readError = GetLastError() != ERROR_SUCCESS ? GetLastError() : ERROR_READ_FAULT;
            done += read;
            break;
        }
        if (read == 0) {
            break;
        }
        done += read;
    }
    return done;
}

void CStatementLines::TellForm() {
    // The first block is a few KiB (the file check reads the header alone) and holds the mark.
    m_formTold = true;
    const size_t count = Read(m_block.get(), kFirstBlockSize);
    const auto* first = reinterpret_cast<const unsigned char*>(m_block.get());
    m_at = 0;
    m_end = count;
    if (count >= 3 && std::memcmp(first, kUtf8Mark, 3) == 0) {
        m_form = Form::Utf8;
        m_at = 3;
        return;
    }
    if (count >= 2 && ((first[0] == 0xFF && first[1] == 0xFE) || (first[0] == 0xFE && first[1] == 0xFF))) {
        m_form = Form::Utf16;
        m_bigEndian = first[0] == 0xFE;
        m_raw.reset(new char[kBlockSize / 2]);
        std::memcpy(m_raw.get(), m_block.get() + 2, count - 2);
        m_end = DecodeUtf16(count - 2);
    }
}

size_t CStatementLines::DecodeUtf16(size_t rawCount) {
    char* out = m_block.get();
    size_t written = 0;
    auto put = [&](unsigned unit) {
        if (m_highSurrogate != 0) {
            if (unit >= 0xDC00 && unit <= 0xDFFF) {
                written += PutUtf8(0x10000 + ((m_highSurrogate - 0xD800) << 10) + (unit - 0xDC00), out + written);
                m_highSurrogate = 0;
                return;
            }
            written += PutUtf8(kReplacement, out + written);
            m_highSurrogate = 0;
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            written += PutUtf8(kReplacement, out + written);
        } else {
            written += PutUtf8(unit, out + written);
        }
    };
    auto unitOf = [&](unsigned char first, unsigned char second) {
        return m_bigEndian ? (unsigned(first) << 8) | second : (unsigned(second) << 8) | first;
    };
    const auto* raw = reinterpret_cast<const unsigned char*>(m_raw.get());
    size_t i = 0;
    if (m_oddByte >= 0 && rawCount > 0) {
        put(unitOf(static_cast<unsigned char>(m_oddByte), raw[0]));
        m_oddByte = -1;
        i = 1;
    }
    for (; i + 1 < rawCount; i += 2) {
        put(unitOf(raw[i], raw[i + 1]));
    }
    if (i < rawCount) {
        m_oddByte = raw[i];
    }
    return written;
}

bool CStatementLines::Fill() {
    if (m_atEnd || !IsOpen() || m_readError != ERROR_SUCCESS) {
        return false;
    }
    m_at = 0;
    m_end = 0;
    if (!m_formTold) {
        TellForm();
        if (m_end > m_at) {
            return true;
        }
        m_at = 0;
        m_end = 0;
    }
    if (m_form == Form::Utf16) {
        const size_t rawCount = Read(m_raw.get(), kBlockSize / 2);
        m_end = DecodeUtf16(rawCount);
        if (rawCount == 0) {
            // The end: a high surrogate left over is no character, nor is a byte left over.
            if (m_highSurrogate != 0) {
                m_end += PutUtf8(kReplacement, m_block.get() + m_end);
                m_highSurrogate = 0;
            }
            if (m_oddByte >= 0) {
                m_end += PutUtf8(kReplacement, m_block.get() + m_end);
                m_oddByte = -1;
            }
        }
    } else {
        m_end = Read(m_block.get(), kBlockSize);
    }
    if (m_end == 0) {
        m_atEnd = true;
        return false;
    }
    return true;
}

CStatementLines::Taken CStatementLines::NextLineInPlace(char* line, size_t room, char*& text,
                                                        size_t& length) {
    if (m_afterCarriageReturn && m_at < m_end) {
        // The line feed of a CR LF whose carriage return ended the last line.
        m_afterCarriageReturn = false;
        m_at += m_block[m_at] == '\n' ? 1 : 0;
    }
    if (m_at < m_end && !m_afterCarriageReturn) {
        char* start = m_block.get() + m_at;
        const size_t available = m_end - m_at;
        const size_t end = LineEndIn(start, available);
        if (end < available) {
            m_afterCarriageReturn = start[end] == '\r';
            m_at += end + 1;
            text = start;
            length = std::min(end, room);
            return end > room ? Taken::TooLong : Taken::Line;
        }
    }
    text = line;
    return NextLine(line, room, length);
}

CStatementLines::Taken CStatementLines::NextLine(char* line, size_t room, size_t& length) {
    length = 0;
    bool tooLong = false;
    bool any = false;
    bool cutShort = false;
    for (;;) {
        if (m_at == m_end && !Fill()) {
            cutShort = m_readError != ERROR_SUCCESS;
            break;
        }
        if (m_afterCarriageReturn) {
            m_afterCarriageReturn = false;
            if (m_block[m_at] == '\n') {
                ++m_at;
                continue;
            }
        }
        any = true;
        const char* start = m_block.get() + m_at;
        const size_t available = m_end - m_at;
        const size_t end = LineEndIn(start, available);
        const size_t kept = std::min(end, room - length);
        std::memcpy(line + length, start, kept);
        length += kept;
        tooLong = tooLong || kept < end;
        if (end < available) {
            m_afterCarriageReturn = start[end] == '\r';
            m_at += end + 1;
            break;
        }
        m_at = m_end;
    }
    if (cutShort) {
        // The file could not be read further: what was read of this line is not the whole line.
        length = 0;
        any = false;
    }
    line[length] = '\0';
    if (!any) {
        return Taken::End;
    }
    return tooLong ? Taken::TooLong : Taken::Line;
}
