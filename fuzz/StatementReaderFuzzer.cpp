// The statement reader over a whole file: the input is the statement file. It is opened as the
// import opens it, its columns located, and its lines read one by one to the end of the file, past
// lines that cannot be read, as the import reads them. Every posting's values must keep the limits
// the reader promises, and every read takes one line.
#include <testcontrols/debug_output.h>
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ios>
#include <string>

#include "FuzzSupport.h"
#include "statements/TransactionFile.h"

namespace {

constexpr size_t kLongestField = 511;

// What a line of the host's account gave must keep the limits the reader promises.
void CheckPosting(const CJKBTransactionFile::LinePosting& posting) {
    fuzz::Check(std::isfinite(posting.valueDate) && posting.valueDate == std::floor(posting.valueDate),
                "a value date that is a whole day");
    fuzz::Check(std::isfinite(posting.amount), "an amount that is a finite number");
    for (std::string_view text : posting.textLines) {
        fuzz::Check(text.size() <= kLongestField, "a narrative line within a field");
        fuzz::Check(text.empty() || (text.data() >= posting.read.data() &&
                                     text.data() + text.size() <= posting.read.data() + posting.read.size()),
                    "a narrative line that lies in the line read");
    }
    fuzz::Check(posting.codePage == CP_ACP || posting.codePage == CP_UTF8, "the file's code page");
    fuzz::Check(posting.read.size() <= CJKBTransactionFile::kLineBufferSize - 2, "a line of 2047 characters at most");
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
    // Read as the import reads, for the account of the seed corpus's lines (40-12-34 12345678), so
    // that lines of the account are read to their end.
    CJKBTransactionFile::LinePosting posting;
    const CString sortCode("401234");
    const CString accountNumber("12345678");
    size_t reads = 0;
    const size_t mostReads = utf16 ? size : lines;
    for (; reads <= mostReads; ++reads) {
        const LineRead read = reader.ReadPostingOfAccount(sortCode, accountNumber, posting);
        fuzz::Check(read == reader.LastRead(), "the read is what LastRead says");
        if (read == LineRead::End) {
            break;
        }
        fuzz::Check(reader.LineNumber() == static_cast<LONG>(reads) + 2, "the line's number counts every line");
        fuzz::Check((read == LineRead::Unreadable) == (reader.Problem().kind != LineProblem::None),
                    "a reason exactly for a line that cannot be read");
        if (read == LineRead::Read) {
            CheckPosting(posting);
        }
    }
    fuzz::Check(utf16 ? reads < std::max<size_t>(size, 1) : reads + 1 == std::max<size_t>(lines, 1),
                "one read for each line after the header");
    // The stand-in keeps what the debugger channel was given; Windows hands it to a debugger.
    standin::ClearDebugOutput();
    return 0;
}
