#include "statements/TransactionFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "statements/StatementText.h"
#include "support/StatusError.h"

std::vector<LONG> ColumnIndexes;

namespace {

constexpr char kSeparator = ',';

// A line with fewer fields than this cannot be a transaction.
constexpr LONG kFewestRecordFields = 7;

// The optional columns are read only when all of them were found after the required ones.
constexpr size_t kAllColumns = 20;

// The columns the import reads, in the order their numbers are kept in ColumnIndexes.
const char* const kRequiredHeadings[] = {"ACCOUNTNO", "UKSORTCDE",  "ENTRYDATE", "XACTTYPE",
                                         "VAL_DATE",  "FIELDAMOUN", "TEXTLINE1"};
const char* const kOptionalHeadings[] = {"ACCNAME",    "TEXTLINE2",  "TEXTLINE3", "TEXTLINE4", "TEXTLINE5",
                                         "TEXTLINE6",  "TEXTLINE7",  "TEXTLINE8", "TEXTLINE9", "TEXTLINE10",
                                         "TEXTLINE11", "TEXTLINE12", "TEXTLINE13"};
constexpr size_t kRequiredCount = std::size(kRequiredHeadings);
constexpr size_t kOptionalCount = std::size(kOptionalHeadings);
static_assert(kRequiredCount + kOptionalCount == kAllColumns);

// An "ACCOUNTNO" value starts with the sort code, then the account number.
constexpr LONG kSortCodeLength = 6;
constexpr LONG kAccountNumberLength = 8;

// Values shorter than these are not dates and not sort codes.
constexpr LONG kShortestDate = 8;
constexpr LONG kLongestUkSortCode = 6;

// How many entries of ColumnIndexes a line's reading takes: all twenty when the optional columns
// were all found, else the required ones.
size_t ColumnsToTake() {
    return ColumnIndexes.size() == kAllColumns ? kAllColumns : std::min(ColumnIndexes.size(), kRequiredCount);
}

// Takes the value of the k-th located column (0-based, in the order of ColumnIndexes) into the
// record: `value` is the field as GetField gives it, zero-terminated after `length` characters
// (the quotes not yet removed), in the line's own buffer, which is writable. A value that its rule
// does not take leaves the member as Clear set it.
void TakeValue(CTransactionRecord& record, size_t k, char* value, LONG length) {
    const bool given = length > 0;
    // StripQuotes, in place: the text between the quotes, ended where the closing quote stood.
    char* closing = nullptr;
    if (length > 0 && value[0] == '"' && value[length - 1] == '"') {
        closing = value + length - 1;
        *closing = '\0';
        value += length >= 2 ? 1 : 0;
        length = length >= 2 ? length - 2 : 0;
    }
    switch (k) {
    case 0: // "ACCOUNTNO"
        if (length > 0) {
            record.SetAccountNoValue(value, length);
        }
        break;
    case 1: // "UKSORTCDE"
        if (length <= kLongestUkSortCode) {
            record.SetUkSortCode(value);
        }
        break;
    case 2: // "ENTRYDATE"
    case 4: // "VAL_DATE"
        if (length >= kShortestDate) {
            DATE date = ParseDate(value);
            if (k == 2) {
                record.SetEntryDate(value, date);
            } else {
                record.SetValueDate(value, date);
            }
        }
        break;
    case 3: // "XACTTYPE"
        if (length > 0) {
            record.SetTransactionType(value);
        }
        break;
    case 5: // "FIELDAMOUN"
        if (given) {
            record.SetAmount(ParseAmount(value));
        }
        break;
    default: // "TEXTLINE1", then "ACCNAME" and "TEXTLINE2" to "TEXTLINE13"
        if (given) {
            if (k == 6) {
                record.SetTextLine(1, value);
            } else if (k == 7) {
                record.SetAccountName(value);
            } else {
                record.SetTextLine(static_cast<LONG>(k - 6), value);
            }
        }
        break;
    }
    if (closing != nullptr) {
        *closing = '"';
    }
}

// One line split at its separators, as the reader takes its fields. The walk over the line gives
// its separators as one mask per 64 characters; their offsets are taken from the masks only as far
// as the fields read need them (a line of another account is left after its account number).
struct LineFields {
    static constexpr size_t kBlocks = (CJKBTransactionFile::kLineBufferSize + 63) / 64;

    explicit LineFields(char (&buffer)[CJKBTransactionFile::kLineBufferSize]) : text(buffer) {}

    // The line, in a buffer of CJKBTransactionFile::kLineBufferSize bytes.
    char* text;
    // The separators outside quotes: their number, their masks, and the offsets taken so far (in
    // order, from the masks before nextBlock).
    LONG separators = 0;
    std::uint64_t blocks[kBlocks];
    size_t blockCount = 0;
    size_t nextBlock = 0;
    LONG taken = 0;
    LONG ends[CJKBTransactionFile::kLineBufferSize];

    // The line's field count, as CountFields (comma, flag starting false) gives it.
    LONG FieldCount(bool openQuote) const { return separators + 1 - (openQuote ? 1 : 0); }

    // Field `column` (from 1) as GetField gives it: its start and length, cut to the field buffer;
    // false when no separator ends it (the line's last field, or one past it).
    bool Field(LONG column, char*& start, LONG& length) {
        if (column < 1 || column > separators) {
            return false;
        }
        while (taken < column && nextBlock < blockCount) {
            taken = TakeEnds(64 * nextBlock, blocks[nextBlock], ends, taken);
            ++nextBlock;
        }
        const LONG from = column == 1 ? 0 : ends[column - 2] + 1;
        start = text + from;
        length = std::min<LONG>(ends[column - 1] - from, kFieldBufferSize - 1);
        return true;
    }
};

// Hands the field of `column` to `take` zero-terminated in place (the byte after it is put back
// afterwards); false when the line has no such field.
template <class Take> bool WithField(LineFields& line, LONG column, Take take) {
    char* start = nullptr;
    LONG length = 0;
    if (!line.Field(column, start, length)) {
        return false;
    }
    const char kept = start[length];
    start[length] = '\0';
    take(start, length);
    start[length] = kept;
    return true;
}

// Reads the next line of `stream` as the reader reads its lines, and finds its fields; a line with
// fewer than seven fields (a blank line and the end of the file among them) fails the read.
void ReadSplitLine(std::ifstream& stream, LineFields& line) {
    line.text[0] = '\0';
    // At most kLineBufferSize - 2 characters; a longer line leaves the stream failed, so every
    // later line reads as empty.
    stream.getline(line.text, CJKBTransactionFile::kLineBufferSize - 1);
    // The line is its characters up to its first zero byte, as the zero-terminated text reads. The
    // characters getline took (a line's delimiter among them, which it stored as the zero byte) are
    // all it wrote; the walk looks at those alone and stops at the first zero byte among them.
    const std::streamsize taken =
        std::clamp<std::streamsize>(stream.gcount(), 0, CJKBTransactionFile::kLineBufferSize - 1);
    bool openQuote = false;
    line.separators = FindSeparatorBlocks(line.text, static_cast<size_t>(taken), kSeparator, line.blocks,
                                          line.blockCount, openQuote);
    line.nextBlock = 0;
    line.taken = 0;
    if (line.FieldCount(openQuote) < kFewestRecordFields) {
        throw CTransactionRecord::ReadTooFewFields;
    }
}

// The first `count` characters of `text` are exactly `expected`.
bool SameText(const char* text, LONG count, const CString& expected) {
    return expected.GetLength() == count &&
           std::memcmp(text, static_cast<const char*>(expected), static_cast<size_t>(count)) == 0;
}

// Memory running out says nothing about the file: that failure leaves the reader, so that the
// import ends with the status the error convention gives it instead of as if the file had ended
// there, its lines silently not imported. Every other failure is left to the caller's handler. Call
// only inside a catch block.
void LetMemoryFailuresThrough() {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const StatusFailure& failure) {
        if (failure.status == E_OUTOFMEMORY) {
            throw;
        }
    } catch (...) {
    }
}

} // namespace

CJKBTransactionFile::CJKBTransactionFile(const char* path, std::ios_base::openmode mode) {
    try {
        OpenAndReadHeader(path, mode);
    } catch (...) {
        OutputDebugStringA("CJKBTransactionFile() failed to open: ");
        if (path != nullptr) {
            OutputDebugStringA(path);
        }
        LetMemoryFailuresThrough();
    }
}

void CJKBTransactionFile::OpenAndReadHeader(const char* path, std::ios_base::openmode mode) {
    try {
        if (path == nullptr) {
            return;
        }
        m_stream.open(path, mode);
        if (!m_stream.is_open()) {
            return;
        }
        char line[kLineBufferSize] = {};
        ReadLine(line);
        m_header = line;
        bool inQuotes = false;
        m_fieldCount = CountFields(line, kSeparator, inQuotes);
    } catch (...) {
        OutputDebugStringA("Failed to Open the file: ");
        if (path != nullptr) {
            OutputDebugStringA(path);
        }
        throw;
    }
}

void CJKBTransactionFile::ReadLine(char (&line)[kLineBufferSize]) {
    // Reading stops after kLineBufferSize - 2 characters; a longer line leaves the stream failed, so
    // every later line reads as empty.
    m_stream.getline(line, kLineBufferSize - 1);
}

bool CJKBTransactionFile::LocateColumns(const char* const* headings, size_t count) {
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        LONG position = m_header.Find(headings[i]);
        if (position < 0) {
            continue;
        }
        // The column is the field in which the heading starts. Before a quoted heading the text ends
        // inside its opening quote, and CountFields does not count a field left open: that field is
        // the heading's own, so it counts here.
        bool inQuotes = false;
        LONG column = CountFields(m_header.Left(position), kSeparator, inQuotes);
        if (inQuotes) {
            ++column;
        }
        ColumnIndexes.push_back(column);
        ++found;
    }
    return found == count;
}

bool CJKBTransactionFile::LocateRequiredColumns() {
    if (m_fieldCount < kStatementColumns) {
        return false;
    }
    ColumnIndexes.clear();
    return LocateColumns(kRequiredHeadings, kRequiredCount);
}

bool CJKBTransactionFile::LocateOptionalColumns() {
    if (m_header.GetLength() == 0 || m_fieldCount <= static_cast<LONG>(kAllColumns)) {
        return false;
    }
    return LocateColumns(kOptionalHeadings, kOptionalCount);
}

bool CJKBTransactionFile::ReadRecord(CTransactionRecord& record) {
    try {
        if (!m_stream.is_open()) {
            OutputDebugStringA("File Stream is NOT open");
            throw CTransactionRecord::ReadFileNotOpen;
        }
        ReadFields(record);
    } catch (...) {
        OutputDebugStringA("Failed to read the Balance record\n");
        LetMemoryFailuresThrough();
        return false;
    }
    return true;
}

void CJKBTransactionFile::ReadFields(CTransactionRecord& record) {
    record.Clear();
    char text[kLineBufferSize];
    LineFields line(text);
    ReadSplitLine(m_stream, line);
    const size_t columns = ColumnsToTake();
    for (size_t k = 0; k < columns; ++k) {
        if (!WithField(line, ColumnIndexes[k],
                       [&](char* value, LONG length) { TakeValue(record, k, value, length); })) {
            throw CTransactionRecord::ReadTooFewFields;
        }
    }
}

bool CJKBTransactionFile::ReadPostingOfAccount(const CString& sortCode, const CString& accountNumber,
                                               LinePosting& posting, bool& ofAccount) {
    ofAccount = false;
    try {
        if (!m_stream.is_open()) {
            OutputDebugStringA("File Stream is NOT open");
            throw CTransactionRecord::ReadFileNotOpen;
        }
        LineFields line(posting.line);
        ReadSplitLine(m_stream, line);
        const size_t columns = ColumnsToTake();
        // Every column read must end at a separator of the line; checked in one pass without an
        // early end, which the compiler does several columns at a time.
        bool missing = false;
        const LONG* column = ColumnIndexes.data();
        for (size_t k = 0; k < columns; ++k) {
            missing |= (column[k] < 1) | (column[k] > line.separators);
        }
        if (missing) {
            throw CTransactionRecord::ReadTooFewFields;
        }
        // The values as TakeValue would leave them in a cleared record.
        auto valueOf = [&](size_t k, char*& value, LONG& length) {
            value = nullptr;
            length = 0;
            if (k >= columns) {
                return false;
            }
            line.Field(ColumnIndexes[k], value, length);
            return true;
        };
        auto stripped = [](char*& value, LONG& length) {
            if (length > 0 && value[0] == '"' && value[length - 1] == '"') {
                value += length >= 2 ? 1 : 0;
                length = length >= 2 ? length - 2 : 0;
            }
        };
        // "ACCOUNTNO": its first six characters are the sort code, the next eight the account
        // number; both empty when the value is empty or not read.
        char* value = nullptr;
        LONG length = 0;
        valueOf(0, value, length);
        stripped(value, length);
        const LONG sortCodeLength = std::min<LONG>(length, kSortCodeLength);
        const LONG numberLength = std::min<LONG>(length - sortCodeLength, kAccountNumberLength);
        if (!SameText(value, sortCodeLength, sortCode) ||
            !SameText(value + sortCodeLength, numberLength, accountNumber)) {
            return true;
        }
        // What a cleared record holds; "VAL_DATE" and "FIELDAMOUN" are then read zero-terminated
        // in place, the byte after them put back afterwards.
        LinePosting& taken = posting;
        taken.amount = 0;
        taken.valueDate = 0;
        for (std::string_view& text : taken.textLines) {
            text = {};
        }
        if (valueOf(4, value, length)) {
            stripped(value, length);
            if (length >= kShortestDate) {
                DateMemo& last = m_lastDate;
                if (length == last.length &&
                    std::memcmp(value, last.text, static_cast<size_t>(length)) == 0) {
                    taken.valueDate = last.date;
                } else {
                    const char kept = value[length];
                    value[length] = '\0';
                    taken.valueDate = ParseDate(value);
                    value[length] = kept;
                    last.length = length <= DateMemo::kLongest ? length : -1;
                    if (last.length > 0) {
                        std::memcpy(last.text, value, static_cast<size_t>(length));
                        last.date = taken.valueDate;
                    }
                }
            }
        }
        if (valueOf(5, value, length) && length > 0) {
            stripped(value, length);
            const char kept = value[length];
            value[length] = '\0';
            taken.amount = ParseAmount(value);
            value[length] = kept;
        }
        for (size_t k = 6; k < kAllColumns; ++k) {
            if (k == 7 || !valueOf(k, value, length) || length == 0) {
                continue; // "ACCNAME" reaches no host; an empty value leaves the line empty
            }
            stripped(value, length);
            taken.textLines[k == 6 ? 0 : k - 7] = std::string_view(value, static_cast<size_t>(length));
        }
        ofAccount = true;
    } catch (...) {
        OutputDebugStringA("Failed to read the Balance record\n");
        ofAccount = false;
        LetMemoryFailuresThrough();
        return false;
    }
    return true;
}
