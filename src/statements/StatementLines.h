// The lines of a statement file: its bytes read a block at a time, its text form told by the mark
// it starts with, and its lines ended where the file ends them.
//
// A line ends at a carriage return, a line feed, or a carriage return followed by a line feed (one
// line end), in any mix within one file: spreadsheets save "CSV (Macintosh)" with carriage returns
// alone, other programs with CR LF or LF. Line ends are not quoted: a line end inside double quotes
// ends the line as any other does.
//
// The text form: a file that starts with the UTF-8 byte-order mark is UTF-8; one that starts with a
// UTF-16 mark (either byte order) is UTF-16 and is handed on as UTF-8, so that every later step
// reads bytes as for the other forms (a code unit that is no character gives U+FFFD); any other
// file is in the user's ANSI code page. The mark is no part of the first line.
#pragma once

#include <windows.h>

#include <cstddef>
#include <memory>

class CStatementLines {
public:
    // What the file was saved as.
    enum class Form {
        CodePage, // no mark: the user's ANSI code page
        Utf8,     // the UTF-8 mark
        Utf16,    // a UTF-16 mark, little- or big-endian
    };
    // What one NextLine found.
    enum class Taken {
        End,     // no line was left
        Line,    // a line, whole
        TooLong, // a line longer than the room given: its first characters, the rest passed over
    };

    CStatementLines() = default;
    // Closes the file.
    ~CStatementLines();
    CStatementLines(const CStatementLines&) = delete;
    CStatementLines& operator=(const CStatementLines&) = delete;

    // Opens `path` for reading; false, with the system's error code in OpenError, when it cannot.
    bool Open(const char* path);
    bool IsOpen() const { return m_file != INVALID_HANDLE_VALUE; }
    DWORD OpenError() const { return m_openError; }
    // The system's error code of a read that failed, ERROR_SUCCESS while none did. A failed read is
    // not the end of the file: the lines stop there (the line it cut short is not given, the lines
    // read whole before it are), and this tells that the file was not read to its end.
    DWORD ReadError() const { return m_readError; }

    // The file's text form, known once the first line was asked for; and the code page the lines'
    // bytes are in: CP_UTF8 for both Unicode forms, CP_ACP otherwise.
    Form SavedAs() const { return m_form; }
    UINT CodePage() const { return m_form == Form::CodePage ? CP_ACP : CP_UTF8; }

    // The next line's characters into `line` (at most `room` of them, then a zero byte: `line` has
    // room + 1 bytes), without its line end; `length` is the number of characters written. A line
    // of more than `room` characters gives TooLong with its first `room` characters, and the next
    // call reads the line after it. Zero bytes in a line are handed on as they stand.
    Taken NextLine(char* line, size_t room, size_t& length);
    // The same line, left where it lies in the block read when it lies whole in it (most lines do),
    // else copied into `line` as NextLine copies it: `text` is left pointing at its characters,
    // which stay until the next call and may be written meanwhile. A line in place is not ended by
    // a zero byte; one copied is.
    Taken NextLineInPlace(char* line, size_t room, char*& text, size_t& length);

private:
    // The file is read this many bytes at a time, into blocks taken from the heap when it is opened
    // (the reader lives on the host's stack).
    static constexpr size_t kBlockSize = 32 * 1024;
    static constexpr size_t kFirstBlockSize = 4 * 1024;
    static_assert(kFirstBlockSize <= kBlockSize / 2, "a first UTF-16 block is decoded through the raw block");

    // Reads the next block into m_block (decoded when the file is UTF-16); false at the end of the
    // file or when it cannot be read further.
    bool Fill();
    // Reads the first block, tells the text form from its first bytes and passes over the mark.
    void TellForm();
    // Turns the UTF-16 bytes of m_raw into UTF-8 in m_block.
    size_t DecodeUtf16(size_t rawCount);
    // Reads up to `count` bytes into `bytes`, fewer only at the end of the file or after a failed
    // read (m_readError then set); gives the number read.
    size_t Read(char* bytes, size_t count);

    HANDLE m_file = INVALID_HANDLE_VALUE;
    DWORD m_openError = ERROR_SUCCESS;
    DWORD m_readError = ERROR_SUCCESS;
    Form m_form = Form::CodePage;
    bool m_formTold = false;
    bool m_bigEndian = false;
    // The block read, and the part of it not yet handed on.
    std::unique_ptr<char[]> m_block;
    size_t m_at = 0;
    size_t m_end = 0;
    // A carriage return ended the last line: a line feed right after it is the same line end.
    bool m_afterCarriageReturn = false;
    bool m_atEnd = false;
    // UTF-16: the bytes as read, a byte left over from the last block, and a high surrogate waiting
    // for its low one.
    std::unique_ptr<char[]> m_raw;
    int m_oddByte = -1;
    unsigned m_highSurrogate = 0;
};
