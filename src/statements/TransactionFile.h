// CJKBTransactionFile: the reader of a statement file.
//
// A statement file is comma-separated text. Its first line is the header of column headings, which
// must have at least 56 fields; every further line is one transaction with its fields in the
// header's order. The reader opens the file and reads the header at construction, locates the
// columns the import needs by heading, and then reads one line per ReadRecord into a
// CTransactionRecord until a read fails. The file is closed when the reader is destroyed.
//
// Limits that belong to the file format: a line is read into a buffer of 2049 bytes, of which at most
// 2047 characters are taken (a longer line is cut there and every later read fails); a field is cut
// to 511 characters. Diagnostics go to the debugger output channel only.
#pragma once

#include <windows.h>

#include <fstream>
#include <ios>
#include <string_view>
#include <vector>

#include "statements/TransactionRecord.h"
#include "support/CString.h"

// The column numbers (1 = first field) that the last LocateRequiredColumns and
// LocateOptionalColumns found: the seven required columns ("ACCOUNTNO", "UKSORTCDE", "ENTRYDATE",
// "XACTTYPE", "VAL_DATE", "FIELDAMOUN", "TEXTLINE1") and then the thirteen optional ones ("ACCNAME",
// "TEXTLINE2" to "TEXTLINE13"). One list for the whole process, shared by every reader and
// unguarded: one import runs at a time, on the host's user-interface thread.
extern std::vector<LONG> ColumnIndexes;

class CJKBTransactionFile {
public:
    // The fewest header fields a statement file has.
    static constexpr LONG kStatementColumns = 56;
    // A line is read into this many bytes: at most kLineBufferSize - 2 characters of it are taken.
    static constexpr int kLineBufferSize = 2049;

    // Nothing open, an empty header, field count 0.
    CJKBTransactionFile() = default;
    // Opens `path` with `mode` (the import reads in binary mode, the file check in text mode) and
    // reads the header. A file that cannot be opened leaves the header empty and the count 0. Memory
    // running out while the header is read is no failed open: after the messages of one, its
    // failure (std::bad_alloc, or the status failure E_OUTOFMEMORY) leaves the constructor.
    CJKBTransactionFile(const char* path, std::ios_base::openmode mode);
    CJKBTransactionFile(const CJKBTransactionFile&) = delete;
    CJKBTransactionFile& operator=(const CJKBTransactionFile&) = delete;
    virtual ~CJKBTransactionFile() = default;

    // The number of fields of the header line.
    LONG GetFieldCount() const { return m_fieldCount; }
    // The header line as read.
    const CString& GetHeader() const { return m_header; }

    // Empties ColumnIndexes and fills it with the columns of the seven required headings, each
    // found at its first occurrence in the header as a case-sensitive substring (so FIELDAMOUNT is
    // found for "FIELDAMOUN", and "TEXTLINE1" ahead of TEXTLINE10). Gives false when the header has
    // fewer than 56 fields or lacks one of them.
    bool LocateRequiredColumns();
    // Appends the columns of the thirteen optional headings that the header holds; gives true when it
    // holds them all. The optional columns are read only when ColumnIndexes then holds twenty.
    bool LocateOptionalColumns();

    // Reads the next line into `record` (cleared first). Gives false, with a message on the debugger
    // output channel, when the file is not open, when the line has fewer than seven fields (a blank
    // line and the end of the file among them), or when a located column is missing from it (the
    // line's last field counts as missing). The record may then hold part of the line. Memory
    // running out is no line that cannot be read: after the message, its failure leaves ReadRecord
    // (and ReadPostingOfAccount).
    bool ReadRecord(CTransactionRecord& record);

    // What the import posts from one line of the host's account, taken straight from the line:
    // the values PostTransaction would pass for the record ReadRecord reads from it. The texts lie
    // in the line, which the posting holds itself.
    struct LinePosting {
        LinePosting() = default;
        LinePosting(const LinePosting&) = delete;
        LinePosting& operator=(const LinePosting&) = delete;

        double amount = 0;
        DATE valueDate = 0;
        // "TEXTLINE1" to "TEXTLINE13" as the record would hold them (cut to the field size, quotes
        // removed); empty for a column not read.
        std::string_view textLines[CTransactionRecord::kTextLines];
        // The line read.
        char line[kLineBufferSize];
    };

    // Reads the next line for the import of one account's lines: the same lines fail as with
    // ReadRecord, with the same messages. When the line's "ACCOUNTNO" value gives the sort code
    // `sortCode` and the account number `accountNumber` (what MatchesAccount compares, byte for
    // byte), `posting` is filled from it and `ofAccount` is true; for any other line `ofAccount` is
    // false and `posting` holds nothing to be used.
    bool ReadPostingOfAccount(const CString& sortCode, const CString& accountNumber, LinePosting& posting,
                              bool& ofAccount);

private:
    void OpenAndReadHeader(const char* path, std::ios_base::openmode mode);
    void ReadLine(char (&line)[kLineBufferSize]);
    bool LocateColumns(const char* const* headings, size_t count);
    void ReadFields(CTransactionRecord& record);

    CString m_header;
    std::ifstream m_stream;
    LONG m_fieldCount = 0;
    // The last value date that ReadPostingOfAccount parsed, text and result: the lines of one
    // statement mostly share their dates, and ParseDate depends on its text alone.
    struct DateMemo {
        static constexpr LONG kLongest = 31;
        char text[kLongest];
        LONG length = -1;
        DATE date = 0;
    } m_lastDate;
};
