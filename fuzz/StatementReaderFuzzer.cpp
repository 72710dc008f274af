// The statement reader over a whole file: the input is the statement file. It is opened as the
// import opens it, its columns located, and its lines read one by one to the end of the file, past
// lines that cannot be read, as the import reads them. Every record's values must keep the limits
// the reader promises, and every read takes one line.
#include <standin/debug_output.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>
#include <string>

#include "FuzzSupport.h"
#include "statements/TransactionFile.h"
#include "statements/TransactionRecord.h"

namespace {

constexpr LONG kLongestField = 511;
constexpr LONG kSortCodeLength = 6;
constexpr LONG kAccountNumberLength = 8;

void CheckRecord(CTransactionRecord& record) {
    fuzz::Check(record.GetSortCode().GetLength() <= kSortCodeLength, "a sort code of six characters at most");
    fuzz::Check(record.GetAccountNumber().GetLength() <= kAccountNumberLength,
                "an account number of eight characters at most");
    fuzz::Check(record.GetAccountNo().GetLength() <= kLongestField, "an ACCOUNTNO value within a field");
    fuzz::Check(record.GetUkSortCode().GetLength() <= kSortCodeLength,
                "a UKSORTCDE of six characters at most");
    fuzz::Check(record.GetAccountName().GetLength() <= kLongestField, "an account name within a field");
    fuzz::Check(record.GetTransactionType().GetLength() <= kLongestField,
                "a transaction type within a field");
    for (DATE date : {record.GetEntryDate(), record.GetValueDate()}) {
        fuzz::Check(std::isfinite(date) && date == std::floor(date), "a date that is a whole day");
    }
    fuzz::Check(!std::isnan(record.GetAmount()), "an amount that is a number");

    LONG joinedLength = 12;
    for (LONG line = 1; line <= 13; ++line) {
        LONG length = record.GetTextLine(line).GetLength();
        fuzz::Check(length <= kLongestField, "a narrative line within a field");
        joinedLength += length;
    }
    fuzz::Check(record.JoinAllText().GetLength() == joinedLength,
                "all narrative lines joined by single spaces");
    fuzz::Check(record.JoinFurtherText().GetLength() <= joinedLength, "the further lines no longer than all");

    CTransactionRecord copy(record);
    fuzz::Check(copy.GetAccountNo() == record.GetAccountNo() &&
                    copy.GetTextLine(13) == record.GetTextLine(13),
                "a copy holds the record's values");
    copy.Clear();
    fuzz::Check(copy.GetAccountNo().GetLength() == 0 && copy.GetAmount() == 0, "a cleared record is empty");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = fuzz::ScratchFolder() + "/statement.csv";
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    fuzz::WriteFile(path, bytes);

    {
        // The file check while the user chooses: text mode, the header's field count only.
        CJKBTransactionFile check(path.c_str());
        fuzz::Check(check.GetHeader().GetLength() <= CJKBTransactionFile::kLineBufferSize - 2,
                    "a header of 2047 characters at most");
    }

    CJKBTransactionFile reader(path.c_str());
    if (reader.LocateRequiredColumns()) {
        fuzz::Check(reader.GetColumnIndexes().size() == 7, "seven required columns");
        reader.LocateOptionalColumns();
        const size_t located = reader.GetColumnIndexes().size();
        fuzz::Check(located >= 7 && located <= 20, "twenty columns at most");
    }
    for (LONG column : reader.GetColumnIndexes()) {
        fuzz::Check(column >= 1, "column numbers count from 1");
    }

    // One read per line after the header, then the end: the reader never takes two lines at once
    // nor stops before the last. A line ends at CR, LF or CR LF; a UTF-16 file is counted as the
    // reader reads it, decoded, so its lines are only bounded here.
    const bool utf16 = size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF));
    size_t lines = 0;
    for (size_t i = 0; i < size; ++i) {
        if (bytes[i] == '\r' || bytes[i] == '\n') {
            ++lines;
            if (bytes[i] == '\r' && i + 1 < size && bytes[i + 1] == '\n') {
                ++i;
            }
        }
    }
    if (!bytes.empty() && bytes.back() != '\n' && bytes.back() != '\r') {
        ++lines;
    }
    CTransactionRecord record;
    size_t reads = 0;
    const size_t mostReads = utf16 ? size : lines;
    for (; reads <= mostReads; ++reads) {
        const bool read = reader.ReadRecord(record);
        if (reader.LastRead() == LineRead::End) {
            break;
        }
        fuzz::Check(read == (reader.LastRead() == LineRead::Read), "a record exactly when the line was read");
        fuzz::Check(reader.LineNumber() == static_cast<LONG>(reads) + 2, "the line's number counts every line");
        CheckRecord(record);
    }
    fuzz::Check(utf16 ? reads < std::max<size_t>(size, 1) : reads + 1 == std::max<size_t>(lines, 1),
                "one read for each line after the header");
    // The stand-in keeps what the debugger channel was given; Windows hands it to a debugger.
    standin::ClearDebugOutput();
    return 0;
}
