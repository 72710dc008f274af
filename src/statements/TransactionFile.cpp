#include "statements/TransactionFile.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>
#include <new>

#include "statements/FieldSeparators.h"
#include "statements/StatementAmounts.h"
#include "statements/StatementDates.h"
#include "support/StatusError.h"

namespace {

// Read failures raised inside the reader and caught at its edge; never seen outside it.
enum ReadFailure { ReadTooFewFields = 1, ReadFileNotOpen = 4 };

constexpr char kSeparator = ',';

// A line with fewer fields than this cannot be a transaction.
constexpr LONG kFewestRecordFields = 7;

// The optional columns are read only when all of them were found after the required ones.
constexpr size_t kAllColumns = CJKBTransactionFile::kAllColumns;

// The columns the import reads, in the order a reader keeps their numbers.
const char* const kRequiredHeadings[] = {"ACCOUNTNO", "UKSORTCDE",  "ENTRYDATE", "XACTTYPE",
                                         "VAL_DATE",  "FIELDAMOUN", "TEXTLINE1"};
const char* const kOptionalHeadings[] = {"ACCNAME",    "TEXTLINE2",  "TEXTLINE3", "TEXTLINE4", "TEXTLINE5",
                                         "TEXTLINE6",  "TEXTLINE7",  "TEXTLINE8", "TEXTLINE9", "TEXTLINE10",
                                         "TEXTLINE11", "TEXTLINE12", "TEXTLINE13"};
// The required columns as the file's user knows them: a heading is found by its first ten
// characters, so the column FIELDAMOUNT is found as "FIELDAMOUN".
const char* const kRequiredColumnNames[] = {"ACCOUNTNO", "UKSORTCDE",   "ENTRYDATE", "XACTTYPE",
                                            "VAL_DATE",  "FIELDAMOUNT", "TEXTLINE1"};
constexpr size_t kRequiredCount = std::size(kRequiredHeadings);
static_assert(std::size(kRequiredColumnNames) == kRequiredCount);
constexpr size_t kOptionalCount = std::size(kOptionalHeadings);
static_assert(kRequiredCount + kOptionalCount == kAllColumns);
// Whether the reading of a line takes the value of each column, in the same order: "UKSORTCDE",
// "XACTTYPE" and "ACCNAME" reach no host and are only required to be there.
constexpr bool kValueTaken[kAllColumns] = {true, false, true, false, true, true, true,
                                           false, true, true, true, true, true, true,
                                           true, true, true, true, true, true};

// An "ACCOUNTNO" value starts with the sort code, then the account number.
constexpr LONG kSortCodeLength = 6;
constexpr LONG kAccountNumberLength = 8;

// Values shorter than this are not taken as dates.
constexpr LONG kShortestDate = 8;

} // namespace

// One line split at its separators, as the reader takes its fields. The walk over the line gives
// its separators outside quotes as one mask per 64 characters. Of their offsets only those the
// reader wants are kept, the ones around the columns it takes and the one that ends the header's
// last field, and only as far as a field read needs them (a line of another account is left after
// its account number).
struct CJKBTransactionFile::LineFields {
    static constexpr size_t kBlocks = (CJKBTransactionFile::kLineBufferSize + 63) / 64;

    LineFields(char (&buffer)[CJKBTransactionFile::kLineBufferSize], const LONG* wanted)
        : buffer(buffer), wanted(wanted) {}

    // Where a line is copied when it does not lie whole in the block read.
    char* buffer;
    // The line: where it lies, and its length.
    char* text = nullptr;
    size_t length = 0;
    // The separators outside quotes: their number and their masks.
    LONG separators = 0;
    std::uint64_t blocks[kBlocks];
    size_t blockCount = 0;
    // Whether the line ended inside quotes.
    bool openQuote = false;

    // The line's field count, as CountFields (comma, flag starting false) gives it.
    LONG FieldCount() const { return separators + 1 - (openQuote ? 1 : 0); }

    // The offset of wanted separator `place` (that of the reader's m_wanted[place]), which the line
    // must have. The offsets are taken from the masks in order, as far as the one asked for.
    LONG Offset(size_t place) {
        if (taken <= place) {
            TakeOffsets(place);
        }
        return offsets[place];
    }

    // Takes the offsets of the wanted separators up to `place`, or all that the line has when
    // `place` is past them.
    void TakeOffsets(size_t place) {
        // In locals: kept in the line, the compiler would load and store them at every step.
        size_t next = taken;
        size_t block = nextBlock;
        LONG number = passed;
        // The wanted list ends with a number no line reaches.
        LONG want = wanted[next];
        for (; next <= place && block < blockCount; ++block) {
            for (std::uint64_t bits = blocks[block]; bits != 0; bits &= bits - 1) {
                if (++number == want) {
                    offsets[next] = static_cast<LONG>(64 * block) + std::countr_zero(bits);
                    want = wanted[++next];
                }
            }
        }
        taken = next;
        nextBlock = block;
        passed = number;
    }

    // The offset of the line's last separator; the line must have one.
    LONG LastOffset() const {
        size_t block = blockCount;
        while (block > 0 && blocks[block - 1] == 0) {
            --block;
        }
        return block == 0 ? -1 : static_cast<LONG>(64 * block - 1) - std::countl_zero(blocks[block - 1]);
    }

private:
    // The reader's wanted separators (ascending numbers, from 1), the offsets of the first `taken`
    // of them, and the masks from nextBlock on, the separators before them numbering `passed`.
    const LONG* wanted;
    LONG offsets[CJKBTransactionFile::kMostWanted];
    size_t taken = 0;
    size_t nextBlock = 0;
    LONG passed = 0;
};

namespace {

using LineFields = CJKBTransactionFile::LineFields;

// Whether every field of `line` past the first `count` is empty, as the separators some exporters
// write at a line's end leave them (the line ends right after them). `countEnd` is the offset of
// separator `count`, which ends field `count`.
bool OnlyEmptyFieldsPast(const LineFields& line, LONG count, LONG countEnd) {
    if (count < 1 || line.separators < count) {
        return false;
    }
    // Separators `count` to the last stand side by side: nothing between them.
    const LONG last = line.LastOffset();
    if (last - countEnd != line.separators - count) {
        return false;
    }
    // The last field, which no separator ends: empty when the line's text ends after the last one. A
    // field left open by a quote is no field (it is not counted).
    const size_t after = static_cast<size_t>(last) + 1;
    return line.openQuote || after == line.length || line.text[after] == '\0';
}

// Whether the `count` characters at `text` are nothing but blanks and carriage returns.
bool IsBlank(const char* text, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (text[i] != ' ' && text[i] != '\t' && text[i] != '\r') {
            return false;
        }
    }
    return true;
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

CJKBTransactionFile::CJKBTransactionFile(const char* path) {
    try {
        OpenAndReadHeader(path);
    } catch (...) {
        OutputDebugStringA("CJKBTransactionFile() failed to open: ");
        if (path != nullptr) {
            OutputDebugStringA(path);
        }
        LetMemoryFailuresThrough();
    }
}

void CJKBTransactionFile::OpenAndReadHeader(const char* path) {
    try {
        if (path == nullptr || !m_lines.Open(path)) {
            return;
        }
        // The rest of a header longer than the buffer is passed over, so that the first record is
        // read from the second line.
        char line[kLineBufferSize] = {};
        size_t length = 0;
        m_lines.NextLine(line, kLineBufferSize - 2, length);
        m_header = line;
        bool inQuotes = false;
        m_fieldCount = CountFields(line, kSeparator, inQuotes);
        NoteTakenColumns();
    } catch (...) {
        OutputDebugStringA("Failed to Open the file: ");
        if (path != nullptr) {
            OutputDebugStringA(path);
        }
        throw;
    }
}

std::vector<LONG> CJKBTransactionFile::GetColumnIndexes() const {
    return std::vector<LONG>(m_columns, m_columns + m_columnCount);
}

size_t CJKBTransactionFile::ColumnsToTake() const {
    // All twenty when the optional columns were all found, else the required ones.
    return m_columnCount == kAllColumns ? kAllColumns : std::min(m_columnCount, kRequiredCount);
}

void CJKBTransactionFile::NoteTakenColumns() {
    m_takenColumns = ColumnsToTake();
    m_lowestTaken = 0;
    m_highestTaken = 0;
    for (size_t k = 0; k < m_takenColumns; ++k) {
        m_lowestTaken = k == 0 ? m_columns[k] : std::min(m_lowestTaken, m_columns[k]);
        m_highestTaken = k == 0 ? m_columns[k] : std::max(m_highestTaken, m_columns[k]);
    }
    // Column c runs from separator c - 1 (the line's start for the first) to separator c.
    LONG wanted[kMostWanted];
    size_t count = 0;
    LONG highestValue = 0;
    for (size_t k = 0; k < m_takenColumns; ++k) {
        if (!kValueTaken[k]) {
            continue;
        }
        highestValue = std::max(highestValue, m_columns[k]);
        if (m_columns[k] > 1) {
            wanted[count++] = m_columns[k] - 1;
        }
        if (m_columns[k] >= 1) {
            wanted[count++] = m_columns[k];
        }
    }
    if (m_fieldCount > 0) {
        wanted[count++] = m_fieldCount;
    }
    std::sort(wanted, wanted + count);
    m_wantedCount = static_cast<size_t>(std::unique(wanted, wanted + count) - wanted);
    std::copy(wanted, wanted + m_wantedCount, m_wanted);
    m_wanted[m_wantedCount] = std::numeric_limits<LONG>::max();
    auto placeOf = [&](LONG number) {
        return static_cast<int>(std::lower_bound(m_wanted, m_wanted + m_wantedCount, number) - m_wanted);
    };
    for (size_t k = 0; k < m_takenColumns; ++k) {
        // (Set for every column; read only for those whose value is taken.)
        m_startAt[k] = m_columns[k] > 1 ? placeOf(m_columns[k] - 1) : -1;
        m_endAt[k] = m_columns[k] >= 1 ? placeOf(m_columns[k]) : 0;
    }
    m_headerEndAt = m_fieldCount > 0 ? placeOf(m_fieldCount) : -1;
    m_highestAt = static_cast<size_t>(placeOf(highestValue));
}

bool CJKBTransactionFile::LocateColumns(const char* const* headings, size_t count) {
    // The header's separators outside quotes, found once: the column a heading starts in is one more
    // than the separators before it. That is what CountFields gives of the text before the heading,
    // with the field a quoted heading's opening quote leaves open counted as the heading's own.
    LONG ends[kLineBufferSize];
    bool openQuote = false;
    const LONG separators =
        FindFieldEnds(m_header, static_cast<size_t>(m_header.GetLength()), kSeparator, ends, openQuote);
    size_t found = 0;
    for (size_t i = 0; i < count; ++i) {
        LONG position = m_header.Find(headings[i]);
        if (position < 0) {
            continue;
        }
        const LONG column = 1 + static_cast<LONG>(std::lower_bound(ends, ends + separators, position) - ends);
        if (m_columnCount < kAllColumns) {
            m_columns[m_columnCount++] = column;
        }
        ++found;
    }
    NoteTakenColumns();
    return found == count;
}

bool CJKBTransactionFile::LocateRequiredColumns() {
    if (m_fieldCount < kStatementColumns) {
        return false;
    }
    m_columnCount = 0;
    return LocateColumns(kRequiredHeadings, kRequiredCount);
}

bool CJKBTransactionFile::LocateOptionalColumns() {
    if (m_header.GetLength() == 0 || m_fieldCount <= static_cast<LONG>(kAllColumns)) {
        return false;
    }
    return LocateColumns(kOptionalHeadings, kOptionalCount);
}

const char* CJKBTransactionFile::MissingRequiredHeading(const CString& header) {
    for (size_t i = 0; i < kRequiredCount; ++i) {
        if (header.Find(kRequiredHeadings[i]) < 0) {
            return kRequiredColumnNames[i];
        }
    }
    return nullptr;
}

LineRead CJKBTransactionFile::Unreadable(LineProblem::Kind kind, const char* value, LONG length) {
    m_problem.kind = kind;
    if (value != nullptr) {
        char copy[kFieldBufferSize];
        const size_t count = static_cast<size_t>(std::clamp<LONG>(length, 0, kFieldBufferSize - 1));
        std::memcpy(copy, value, count);
        copy[count] = '\0';
        if (CodePage() == CP_UTF8) {
            // The message that shows the value is text in the user's code page.
            OLECHAR wide[kFieldBufferSize];
            const int units = MultiByteToWideChar(CP_UTF8, 0, copy, static_cast<int>(count), wide,
                                                  kFieldBufferSize - 1);
            wide[units > 0 ? units : 0] = 0;
            m_problem.value = CString(static_cast<const OLECHAR*>(wide));
        } else {
            m_problem.value = copy;
        }
    } else {
        m_problem.value = CString();
    }
    m_lastRead = LineRead::Unreadable;
    return m_lastRead;
}

bool CJKBTransactionFile::ReadSplitLine(LineFields& line) {
    // At most kLineBufferSize - 2 characters; the rest of a longer line is passed over, so that the
    // next read starts at the next line.
    size_t length = 0;
    const CStatementLines::Taken taken =
        m_lines.NextLineInPlace(line.buffer, kLineBufferSize - 2, line.text, length);
    line.length = length;
    if (taken == CStatementLines::Taken::End) {
        m_lastRead = LineRead::End;
        return false;
    }
    ++m_lineNumber;
    if (taken == CStatementLines::Taken::TooLong) {
        Unreadable(LineProblem::TooLong);
        return false;
    }
    if (IsBlank(line.text, length)) {
        m_lastRead = LineRead::Blank;
        return false;
    }
    // The line is its characters up to its first zero byte, as the zero-terminated text reads: the
    // walk stops at the first zero byte.
    line.openQuote = false;
    line.separators = FindSeparatorBlocks(line.text, length, kSeparator, line.blocks, line.blockCount,
                                          line.openQuote);
    if (line.FieldCount() < kFewestRecordFields) {
        Unreadable(line.openQuote ? LineProblem::OpenQuote : LineProblem::TooFewFields);
        return false;
    }
    if (line.FieldCount() > m_fieldCount && m_fieldCount > 0 &&
        !OnlyEmptyFieldsPast(line, m_fieldCount, line.Offset(static_cast<size_t>(m_headerEndAt)))) {
        // A value with a separator of its own that is not quoted ("1,234.56") shifts every later
        // column: its fields would be read from the columns beside them.
        Unreadable(LineProblem::TooManyFields);
        m_problem.fields = line.FieldCount();
        m_problem.headerFields = m_fieldCount;
        return false;
    }
    return true;
}

bool CJKBTransactionFile::TakeDate(DateMemo& memo, char* value, LONG length, DATE& date) {
    if (length != memo.length || std::memcmp(value, memo.text, static_cast<size_t>(length)) != 0) {
        const char kept = value[length];
        value[length] = '\0';
        DATE read = 0;
        const DateReading reading = ReadDate(value, read);
        value[length] = kept;
        memo.isDate = reading == DateReading::Date;
        memo.problem = reading == DateReading::NoSuchDate ? LineProblem::NoSuchDate : LineProblem::NotADate;
        memo.date = read;
        memo.length = length <= DateMemo::kLongest ? length : -1;
        if (memo.length > 0) {
            std::memcpy(memo.text, value, static_cast<size_t>(length));
        }
        if (!memo.isDate) {
            Unreadable(memo.problem, value, length);
            return false;
        }
        date = read;
        return true;
    }
    if (!memo.isDate) {
        Unreadable(memo.problem, value, length);
        return false;
    }
    date = memo.date;
    return true;
}

LineRead CJKBTransactionFile::ReadPostingOfAccount(const CString& sortCode, const CString& accountNumber,
                                                   LinePosting& posting) {
    try {
        m_problem.kind = LineProblem::None;
        if (!m_lines.IsOpen()) {
            OutputDebugStringA("File Stream is NOT open");
            m_lastRead = LineRead::End;
            throw ReadFileNotOpen;
        }
        LineFields line(posting.line, m_wanted);
        if (!ReadSplitLine(line)) {
            // The end of the file (every import reaches it), a blank line or one that cannot be read:
            // told as the failures below are, without the cost of raising one.
            OutputDebugStringA("Failed to read the Balance record\n");
            return m_lastRead;
        }
        posting.read = std::string_view(line.text, line.length);
        const size_t columns = m_takenColumns;
        // Every column read must end at a separator of the line: the lowest and the highest do.
        const bool missing = columns > 0 && (m_lowestTaken < 1 || m_highestTaken > line.separators);
        const LineProblem::Kind missingKind = line.openQuote ? LineProblem::OpenQuote : LineProblem::TooFewFields;
        // The values as a cleared record would take them.
        auto valueOf = [&](size_t k, char*& value, LONG& length) {
            value = nullptr;
            length = 0;
            if (k >= columns || !kValueTaken[k]) {
                return false;
            }
            // A column the line lacks leaves the value empty.
            if (m_columns[k] >= 1 && m_columns[k] <= line.separators) {
                const LONG from = m_startAt[k] < 0 ? 0 : line.Offset(static_cast<size_t>(m_startAt[k])) + 1;
                value = line.text + from;
                length = std::min<LONG>(line.Offset(static_cast<size_t>(m_endAt[k])) - from, kFieldBufferSize - 1);
            }
            return true;
        };
        auto stripped = [](char*& value, LONG& length) {
            if (length > 0 && value[0] == '"' && value[length - 1] == '"') {
                value += length >= 2 ? 1 : 0;
                length = length >= 2 ? length - 2 : 0;
            }
        };
        // "ACCOUNTNO": its first six characters are the sort code, the next eight the account
        // number; both empty when the value is empty. A line without it cannot be told to be of
        // another account.
        char* value = nullptr;
        LONG length = 0;
        if (columns == 0 || m_columns[0] < 1 || m_columns[0] > line.separators) {
            Unreadable(missingKind);
            throw ReadTooFewFields;
        }
        valueOf(0, value, length);
        stripped(value, length);
        const LONG sortCodeLength = std::min<LONG>(length, kSortCodeLength);
        const LONG numberLength = std::min<LONG>(length - sortCodeLength, kAccountNumberLength);
        if (!SameText(value, sortCodeLength, sortCode) ||
            !SameText(value + sortCodeLength, numberLength, accountNumber)) {
            m_lastRead = LineRead::OtherAccount;
            return m_lastRead;
        }
        if (missing) {
            Unreadable(missingKind);
            throw ReadTooFewFields;
        }
        // The line is read: the offsets of every column taken, at once.
        line.TakeOffsets(m_highestAt);
        // What a cleared record holds; the dates and "FIELDAMOUN" are then read zero-terminated in
        // place, the byte after them put back afterwards.
        LinePosting& taken = posting;
        taken.codePage = CodePage();
        taken.amount = 0;
        taken.valueDate = 0;
        for (std::string_view& text : taken.textLines) {
            text = {};
        }
        // "ENTRYDATE" reaches no host, but a line whose date is no date is not imported.
        DATE entryDate = 0;
        if (valueOf(2, value, length)) {
            stripped(value, length);
            if (length >= kShortestDate && !TakeDate(m_lastEntryDate, value, length, entryDate)) {
                throw ReadTooFewFields;
            }
        }
        if (valueOf(4, value, length)) {
            stripped(value, length);
            if (length >= kShortestDate && !TakeDate(m_lastValueDate, value, length, taken.valueDate)) {
                throw ReadTooFewFields;
            }
        }
        if (valueOf(5, value, length) && length > 0) {
            stripped(value, length);
            const char kept = value[length];
            value[length] = '\0';
            const bool isAmount = ReadAmount(value, static_cast<size_t>(length), taken.amount);
            value[length] = kept;
            if (!isAmount) {
                Unreadable(LineProblem::BadAmount, value, length);
                throw ReadTooFewFields;
            }
        }
        for (size_t k = 6; k < kAllColumns; ++k) {
            if (k == 7 || !valueOf(k, value, length) || length == 0) {
                continue; // "ACCNAME" reaches no host; an empty value leaves the line empty
            }
            stripped(value, length);
            taken.textLines[k == 6 ? 0 : k - 7] = std::string_view(value, static_cast<size_t>(length));
        }
        m_lastRead = LineRead::Read;
    } catch (...) {
        OutputDebugStringA("Failed to read the Balance record\n");
        LetMemoryFailuresThrough();
        if (m_lastRead == LineRead::Read || m_lastRead == LineRead::OtherAccount) {
            m_lastRead = LineRead::Unreadable; // a failure raised by the text operations
        }
    }
    return m_lastRead;
}
