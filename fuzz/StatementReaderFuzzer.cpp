// The statement reader over a whole file: the input is the statement file. It is opened as the
// import opens it, its columns located, and its lines read one by one to the end of the file, past
// lines that fail (the import stops at the first of them; the reader must stay sound after it).
// Every record's values must keep the limits the reader promises.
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

    // The list of located columns outlives readers; each input starts from none, as a new process does.
    ColumnIndexes.clear();
    {
        // The file check while the user chooses: text mode, the header's field count only.
        CJKBTransactionFile check(path.c_str(), std::ios::in);
        fuzz::Check(check.GetHeader().GetLength() <= CJKBTransactionFile::kLineBufferSize - 2,
                    "a header of 2047 characters at most");
    }

    CJKBTransactionFile reader(path.c_str(), std::ios::in | std::ios::binary);
    if (reader.LocateRequiredColumns()) {
        fuzz::Check(ColumnIndexes.size() == 7, "seven required columns");
        reader.LocateOptionalColumns();
        fuzz::Check(ColumnIndexes.size() >= 7 && ColumnIndexes.size() <= 20, "twenty columns at most");
    }
    for (LONG column : ColumnIndexes) {
        fuzz::Check(column >= 1, "column numbers count from 1");
    }

    // At most one read per line of the file and one more at its end; a run of failed reads ends it
    // early (after a line longer than the buffer, every later read fails).
    size_t reads = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '\n')) + 1;
    CTransactionRecord record;
    int failedInARow = 0;
    for (size_t i = 0; i < reads && failedInARow < 4; ++i) {
        failedInARow = reader.ReadRecord(record) ? 0 : failedInARow + 1;
        CheckRecord(record);
    }
    // The stand-in keeps what the debugger channel was given; Windows hands it to a debugger.
    standin::ClearDebugOutput();
    return 0;
}
