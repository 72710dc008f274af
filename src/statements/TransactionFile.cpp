#include "statements/TransactionFile.h"

#include <algorithm>

#include "statements/StatementText.h"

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

// Values shorter than these are not dates and not sort codes.
constexpr LONG kShortestDate = 8;
constexpr LONG kLongestUkSortCode = 6;

// Takes the value of the k-th located column (0-based, in the order of ColumnIndexes) into the
// record. A value that its rule does not take leaves the member as Clear set it.
void TakeValue(CTransactionRecord& record, size_t k, CString value) {
    switch (k) {
    case 0: // "ACCOUNTNO"
        StripQuotes(value);
        if (value.GetLength() > 0) {
            record.SetAccountNoValue(value);
        }
        break;
    case 1: // "UKSORTCDE"
        StripQuotes(value);
        if (value.GetLength() <= kLongestUkSortCode) {
            record.SetUkSortCode(value);
        }
        break;
    case 2: // "ENTRYDATE"
    case 4: // "VAL_DATE"
        StripQuotes(value);
        if (value.GetLength() >= kShortestDate) {
            DATE date = ParseDate(value);
            if (k == 2) {
                record.SetEntryDate(value, date);
            } else {
                record.SetValueDate(value, date);
            }
        }
        break;
    case 3: // "XACTTYPE"
        StripQuotes(value);
        if (value.GetLength() > 0) {
            record.SetTransactionType(value);
        }
        break;
    case 5: // "FIELDAMOUN"
        if (value.GetLength() > 0) {
            StripQuotes(value);
            record.SetAmount(ParseAmount(value));
        }
        break;
    default: // "TEXTLINE1", then "ACCNAME" and "TEXTLINE2" to "TEXTLINE13"
        if (value.GetLength() > 0) {
            StripQuotes(value);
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
        return false;
    }
    return true;
}

void CJKBTransactionFile::ReadFields(CTransactionRecord& record) {
    record.Clear();
    char line[kLineBufferSize] = {};
    ReadLine(line);
    bool inQuotes = false;
    if (CountFields(line, kSeparator, inQuotes) < kFewestRecordFields) {
        throw CTransactionRecord::ReadTooFewFields;
    }
    size_t columns =
        ColumnIndexes.size() == kAllColumns ? kAllColumns : std::min(ColumnIndexes.size(), kRequiredCount);
    // The line is split once; field n is what GetField(line, ',', n) would give.
    std::vector<std::string_view> fields = SeparatedFields(line, kSeparator);
    for (size_t k = 0; k < columns; ++k) {
        LONG column = ColumnIndexes[k];
        if (column < 1 || static_cast<size_t>(column) > fields.size()) {
            throw CTransactionRecord::ReadTooFewFields;
        }
        TakeValue(record, k, FieldText(fields[static_cast<size_t>(column) - 1]));
    }
}
