// CJKBTransactionFile: the reader of a statement file.
//
// A statement file is comma-separated text. Its first line is the header of column headings, which
// must have at least 56 fields; every further line is one transaction with its fields in the
// header's order. The reader opens the file and reads the header at construction, locates the
// columns the import needs by heading, and then reads one line per ReadPostingOfAccount until the
// end of the file, taking from a line of the host's account what the import posts. A line that
// cannot be read is one line: the next read goes on with the line after it, and LastRead and
// Problem say what was wrong with it. The file is closed when the reader is destroyed.
//
// Limits that belong to the file format: a line is read into a buffer of 2049 bytes, of which at most
// 2047 characters are taken (a longer line is read to its end and is one line that cannot be read);
// a field is cut to 511 characters. Lines end as CStatementLines ends them. Diagnostics go to the
// debugger output channel only.
#pragma once

#include <windows.h>

#include <limits>
#include <string_view>
#include <vector>

#include "statements/StatementLines.h"
#include "support/CString.h"

// What one read of a line found.
enum class LineRead {
    End,          // no line was left
    Blank,        // a line of nothing but blanks and carriage returns: no record, nothing wrong
    OtherAccount, // ReadPostingOfAccount: a line of another account, which is not looked at further
    Unreadable,   // a line that cannot be read: Problem says why
    Read,         // the line was read
};

// Why a line could not be read, and the value at fault where there is one.
struct LineProblem {
    enum Kind {
        None,
        TooFewFields, // fewer than seven fields, or a located column missing from the line
        TooManyFields, // more fields than the header, and not all of those past it empty
        OpenQuote,    // a located column missing because a double quote left the rest in one field
        TooLong,      // longer than the line buffer takes
        BadAmount,    // a "FIELDAMOUN" value that is not a number
        NoSuchDate,   // an "ENTRYDATE" or "VAL_DATE" value naming no day of the calendar
        NotADate,     // an "ENTRYDATE" or "VAL_DATE" value that is no date
    };
    Kind kind = None;
    // The value at fault (quotes removed) for BadAmount, NoSuchDate and NotADate, in the user's code
    // page whatever the file's.
    CString value;
    // TooManyFields: the line's fields and the header's.
    LONG fields = 0;
    LONG headerFields = 0;
};

class CJKBTransactionFile {
public:
    // The fewest header fields a statement file has.
    static constexpr LONG kStatementColumns = 56;
    // A line is read into this many bytes: at most kLineBufferSize - 2 characters of it are taken.
    static constexpr int kLineBufferSize = 2049;
    // The columns the import reads: seven required, then thirteen optional.
    static constexpr size_t kAllColumns = 20;
    // The narrative lines "TEXTLINE1" to "TEXTLINE13".
    static constexpr LONG kTextLines = 13;

    // Nothing open, an empty header, field count 0.
    CJKBTransactionFile() = default;
    // Opens `path` and reads the header. The import and the file check read alike: the reader ends
    // the lines itself (CStatementLines), so no open mode changes what it reads. A file that cannot
    // be opened leaves the header empty and the count 0. Memory running out while the header is read
    // is no failed open: after the messages of one, its failure (std::bad_alloc, or the status
    // failure E_OUTOFMEMORY) leaves the constructor.
    explicit CJKBTransactionFile(const char* path);
    CJKBTransactionFile(const CJKBTransactionFile&) = delete;
    CJKBTransactionFile& operator=(const CJKBTransactionFile&) = delete;
    virtual ~CJKBTransactionFile() = default;

    // Whether the file was opened, and when it was not, the system's error code of the failure.
    bool IsOpen() const { return m_lines.IsOpen(); }
    DWORD OpenError() const { return m_lines.OpenError(); }
    // The system's error code of a read of the file that failed, ERROR_SUCCESS while none did: the
    // lines end there, before the file does (CStatementLines::ReadError).
    DWORD ReadError() const { return m_lines.ReadError(); }
    // The code page the file's text is in: CP_UTF8 for a file saved as UTF-8 or UTF-16 (with its
    // byte-order mark), CP_ACP otherwise.
    UINT CodePage() const { return m_lines.CodePage(); }
    CStatementLines::Form SavedAs() const { return m_lines.SavedAs(); }

    // The number of fields of the header line.
    LONG GetFieldCount() const { return m_fieldCount; }
    // The header line as read.
    const CString& GetHeader() const { return m_header; }

    // The reader's own column numbers (1 = first field), in the order they were located: the seven
    // required columns ("ACCOUNTNO", "UKSORTCDE", "ENTRYDATE", "XACTTYPE", "VAL_DATE", "FIELDAMOUN",
    // "TEXTLINE1") and then the optional ones found ("ACCNAME", "TEXTLINE2" to "TEXTLINE13"). Each
    // reader keeps its own, so that two imports at once read each its own file's columns.
    std::vector<LONG> GetColumnIndexes() const;

    // Empties the reader's column list and fills it with the columns of the seven required
    // headings, each found at its first occurrence in the header as a case-sensitive substring (so
    // FIELDAMOUNT is found for "FIELDAMOUN", and "TEXTLINE1" ahead of TEXTLINE10). Gives false when
    // the header has fewer than 56 fields or lacks one of them.
    bool LocateRequiredColumns();
    // Appends the columns of the thirteen optional headings that the header holds; gives true when it
    // holds them all. The optional columns are read only when the list then holds twenty.
    bool LocateOptionalColumns();
    // The first of the seven required headings that `header` lacks, named whole as the bank's export
    // names its column ("FIELDAMOUNT", which is found by its first ten characters), or null when it
    // has them all.
    static const char* MissingRequiredHeading(const CString& header);

    // What the last read found, why its line could not be read, and the line's number in the file
    // (the header is line 1; blank and unreadable lines count).
    LineRead LastRead() const { return m_lastRead; }
    const LineProblem& Problem() const { return m_problem; }
    LONG LineNumber() const { return m_lineNumber; }

    // What the import posts from one line of the host's account, taken straight from the line. The
    // texts lie in the line read, which stays as it is until the reader's next read.
    struct LinePosting {
        LinePosting() = default;
        LinePosting(const LinePosting&) = delete;
        LinePosting& operator=(const LinePosting&) = delete;

        double amount = 0;
        DATE valueDate = 0;
        // "TEXTLINE1" to "TEXTLINE13" as the record would hold them (cut to the field size, quotes
        // removed); empty for a column not read.
        std::string_view textLines[kTextLines];
        // The code page of the texts: the file's (CP_UTF8 for a file saved as Unicode).
        UINT codePage = CP_ACP;
        // The line read: where it lies in the reader's block of the file, or in `line` when it ran on
        // from one block into the next.
        std::string_view read;
        char line[kLineBufferSize];
    };

    // Reads the next line for the import of one account's lines, and gives what it found (also
    // left in LastRead). A line whose "ACCOUNTNO" value is read and does not give the sort code
    // `sortCode` and the account number `accountNumber` (its first six characters and the eight
    // after them, compared byte for byte) is OtherAccount, whatever else is wrong with it. A line of the account is Read, with
    // `posting` filled from it, or Unreadable: fewer than seven fields, more fields than the header
    // (unless those past it are empty), a located column missing (the line's last field counts as
    // missing), a line longer than the buffer, an amount that is not a number or a date that is no
    // day of the calendar. So is a line whose "ACCOUNTNO" value cannot be read (too few fields, too
    // many, too long). A blank line is Blank, and the end of the file End. Every result but Read
    // writes "Failed to read the Balance record" to the debugger output channel. `posting` holds
    // nothing to be used after any result but Read. Memory running out is no line that cannot be
    // read: after the message, its failure leaves the reader.
    LineRead ReadPostingOfAccount(const CString& sortCode, const CString& accountNumber, LinePosting& posting);

    // One line as the reader splits it (TransactionFile.cpp).
    struct LineFields;

private:
    struct DateMemo;

    void OpenAndReadHeader(const char* path);
    bool LocateColumns(const char* const* headings, size_t count);
    // Reads the next line into `line` and finds its separators: false, with LastRead set, for the
    // end of the file, a blank line, a line too long or with fewer than seven fields.
    bool ReadSplitLine(LineFields& line);
    // The date of an "ENTRYDATE" or "VAL_DATE" value, through the memo; false with the problem
    // set when it is no date.
    bool TakeDate(DateMemo& memo, char* value, LONG length, DATE& date);
    LineRead Unreadable(LineProblem::Kind kind, const char* value = nullptr, LONG length = 0);
    size_t ColumnsToTake() const;
    // Keeps how many columns a line's reading takes, the lowest and highest of them, and the
    // separators whose offsets a line's walk keeps for them and for the header's field count.
    void NoteTakenColumns();

    CString m_header;
    CStatementLines m_lines;
    LONG m_fieldCount = 0;
    // The columns this reader located, in the order of the list above.
    LONG m_columns[kAllColumns] = {};
    size_t m_columnCount = 0;
    // ColumnsToTake() and the lowest and highest column among those, kept as the columns are
    // located: every line's reading needs them.
    size_t m_takenColumns = 0;
    LONG m_lowestTaken = 0;
    LONG m_highestTaken = 0;
    // The separators a line's walk keeps the offsets of, ascending: those that start and end each
    // column whose value is taken, and the one that ends the header's last field (a line with more fields is
    // looked at from there). Each column taken starts after wanted separator m_startAt[k] (the
    // line's start when -1) and ends at m_endAt[k]; the header's last field ends at m_headerEndAt,
    // and the highest column whose value is taken at m_highestAt.
    static constexpr size_t kMostWanted = 2 * kAllColumns + 1;
    // (One more, for the number no line reaches that ends the list.)
    LONG m_wanted[kMostWanted + 1] = {std::numeric_limits<LONG>::max()};
    size_t m_wantedCount = 0;
    int m_startAt[kAllColumns] = {};
    int m_endAt[kAllColumns] = {};
    int m_headerEndAt = -1;
    size_t m_highestAt = 0;
    LONG m_lineNumber = 1;
    LineRead m_lastRead = LineRead::End;
    LineProblem m_problem;
    // The last date of each date column that was read, text and result: the lines of one statement
    // mostly share their dates, and ReadDate depends on its text alone.
    struct DateMemo {
        static constexpr LONG kLongest = 31;
        char text[kLongest];
        LONG length = -1;
        bool isDate = false;
        LineProblem::Kind problem = LineProblem::None;
        DATE date = 0;
    };
    DateMemo m_lastEntryDate;
    DateMemo m_lastValueDate;
};
