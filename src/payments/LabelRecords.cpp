#include "payments/LabelRecords.h"

#include "calendar/Calendar.h"
#include "payments/BacsText.h"
#include "payments/FixedRecord.h"

#include <chrono>

namespace {

using Label = FixedRecord<kLabelRecordLength>;
using enum FieldKind;

namespace vol1 {
constexpr Field kLabelId{1, 4, Literal, "VOL1"};
constexpr Field kSerialNumber{5, 6, Text};
constexpr Field kAccessibility{11, 1, Blank};
constexpr Field kReserved1{12, 20, Blank};
constexpr Field kOwner{32, 6, Text}; // "TARQ  " when there is no Service User Number
constexpr Field kReserved2{38, 4, Blank};
constexpr Field kServiceUserNumber{42, 6, Text};
constexpr Field kReserved3{48, 4, Blank};
constexpr Field kReserved4{52, 28, Blank};
constexpr Field kLabelStandardLevel{80, 1, Literal, "1"};
constexpr Field kLayout[] = {kLabelId,   kSerialNumber,      kAccessibility, kReserved1, kOwner,
                             kReserved2, kServiceUserNumber, kReserved3,     kReserved4, kLabelStandardLevel};
// Widening a field means moving the start of every later one, or the build stops here. The check
// covers positions, literal sizes and date widths, but not whether a writer fills each Text field:
// one left out stays blank.
static_assert(TilesRecord(kLayout, kLabelRecordLength));
} // namespace vol1

// HDR1 and EOF1.
namespace fileHeader1 {
// Text rather than Literal because the table serves both labels; it stays blank until
// WriteFileHeader1 puts the name in.
constexpr Field kLabelId{1, 4, Text}; // "HDR1" or "EOF1"
constexpr Field kFileIdPrefix{5, 1, Literal, "A"};
constexpr Field kServiceUserNumber{6, 6, Text};
constexpr Field kFileIdMiddle{12, 1, Literal, "S"};
constexpr Field kFileIdBlanks{13, 2, Blank};
constexpr Field kFileIdOne{15, 1, Literal, "1"};
constexpr Field kServiceUserNumberAgain{16, 6, Text};
constexpr Field kFileSetId{22, 6, Text}; // the serial number
constexpr Field kSectionAndSequence{28, 8, Literal, "00010001"};
constexpr Field kGenerationNumber{36, 4, Blank};
constexpr Field kGenerationVersion{40, 2, Blank};
// Six wide for five digits: position 42 is a blank and the digits stand in 43 to 47, so 31
// December 2008 gives " 08366".
constexpr Field kCreationDate{42, 6, BacsDate};
constexpr Field kExpirationDate{48, 6, BacsDate};
constexpr Field kAccessibility{54, 1, Blank};
constexpr Field kBlockCount{55, 6, Literal, "000000"};
constexpr Field kSystemCode{61, 13, Blank};
constexpr Field kReserved{74, 7, Blank};
constexpr Field kLayout[] = {kLabelId,
                             kFileIdPrefix,
                             kServiceUserNumber,
                             kFileIdMiddle,
                             kFileIdBlanks,
                             kFileIdOne,
                             kServiceUserNumberAgain,
                             kFileSetId,
                             kSectionAndSequence,
                             kGenerationNumber,
                             kGenerationVersion,
                             kCreationDate,
                             kExpirationDate,
                             kAccessibility,
                             kBlockCount,
                             kSystemCode,
                             kReserved};
static_assert(TilesRecord(kLayout, kLabelRecordLength));
} // namespace fileHeader1

// HDR2 and EOF2.
namespace fileHeader2 {
constexpr Field kLabelId{1, 4, Text}; // "HDR2" or "EOF2"
constexpr Field kRecordFormat{5, 1, Literal, "F"};
constexpr Field kBlockLength{6, 5, Literal, "02000"};
// The data records are 106 characters, but the label has always said 100.
constexpr Field kRecordLength{11, 5, Literal, "00100"};
constexpr Field kReserved1{16, 35, Blank};
constexpr Field kBufferOffset{51, 2, Literal, "00"};
constexpr Field kReserved2{53, 28, Blank};
constexpr Field kLayout[] = {kLabelId,   kRecordFormat, kBlockLength, kRecordLength,
                             kReserved1, kBufferOffset, kReserved2};
static_assert(TilesRecord(kLayout, kLabelRecordLength));
} // namespace fileHeader2

namespace uhl1 {
constexpr Field kLabelId{1, 4, Literal, "UHL1"};
constexpr Field kProcessingDate{5, 6, BacsDate};
// The four trailing blanks count towards the width of ten; without them the TilesRecord check
// fails.
constexpr Field kReceivingParty{11, 10, Literal, "999999    "};
constexpr Field kCurrencyCode{21, 2, Literal, "00"};
constexpr Field kCountryCode{23, 6, Literal, "000000"};
constexpr Field kWorkCode{29, 9, Literal, "1 DAILY  "};
// Left-justified and not zero-filled: "7" is written as "7" and two blanks, and "1234" is cut to
// "123".
constexpr Field kFileNumber{38, 3, Text};
constexpr Field kReserved1{41, 7, Blank};
constexpr Field kAuditPrintId{48, 7, Blank};
constexpr Field kReserved2{55, 26, Blank};
constexpr Field kLayout[] = {kLabelId,  kProcessingDate, kReceivingParty, kCurrencyCode, kCountryCode,
                             kWorkCode, kFileNumber,     kReserved1,      kAuditPrintId, kReserved2};
static_assert(TilesRecord(kLayout, kLabelRecordLength));
} // namespace uhl1

namespace utl1 {
constexpr Field kLabelId{1, 4, Literal, "UTL1"};
// A LONG has at most ten digits, so thirteen positions hold any total, with its minus sign,
// without capping.
constexpr Field kDebitTotal{5, 13, ZeroFilled};
constexpr Field kCreditTotal{18, 13, ZeroFilled};
constexpr Field kDebitCount{31, 7, ZeroFilled};
constexpr Field kCreditCount{38, 7, ZeroFilled};
constexpr Field kReserved1{45, 10, Blank};
constexpr Field kReserved2{55, 26, Blank};
constexpr Field kLayout[] = {kLabelId,     kDebitTotal, kCreditTotal, kDebitCount,
                             kCreditCount, kReserved1,  kReserved2};
static_assert(TilesRecord(kLayout, kLabelRecordLength));
} // namespace utl1

void WriteFileHeader1(FILE* file, const char* labelId, const CString& serviceUserNumber,
                      const CString& serialNumber, DATE creationDate, DATE expirationDate) {
    if (!file) {
        return;
    }
    using namespace fileHeader1;
    Label label(kLayout);
    label.PutText(kLabelId, labelId);
    label.PutText(kServiceUserNumber, serviceUserNumber);
    label.PutText(kServiceUserNumberAgain, serviceUserNumber);
    label.PutText(kFileSetId, FoldToBacs(serialNumber));
    label.PutDate(kCreationDate, creationDate);
    label.PutDate(kExpirationDate, expirationDate);
    label.WriteTo(file);
}

void WriteFileHeader2(FILE* file, const char* labelId) {
    if (!file) {
        return;
    }
    Label label(fileHeader2::kLayout);
    label.PutText(fileHeader2::kLabelId, labelId);
    label.WriteTo(file);
}

} // namespace

// Relies on CivilDayOf giving no day for a date it cannot convert, which becomes five zeros. A
// real date cannot give that text, since its day of the year is at least 1: 1 January 2000 gives
// 00001.
CString FormatBacsDate(DATE date) {
    using namespace std::chrono;
    CString digits;
    const auto day = CivilDayOf(date);
    if (!day) {
        digits = "00000";
        return digits;
    }
    // The difference counts the days since 1 January, so one is added to number that day 1. 31
    // December 2008 is 365 days on, in a leap year, and gives 366.
    const int dayOfYear = (sys_days{*day} - sys_days{day->year() / January / 1}).count() + 1;
    // The year's two digits are moved three places left to make room for the day: 8 * 1000 + 366
    // is 8366, which %05d pads to 08366.
    digits.Format("%05d", (static_cast<int>(day->year()) % 100) * 1000 + dayOfYear);
    return digits;
}

void WriteVolumeLabel(FILE* file, const CString& serialNumber, CString& serviceUserNumber) {
    if (!file) {
        return;
    }
    serviceUserNumber.TrimLeft();
    using namespace vol1;
    Label label(kLayout);
    label.PutText(kSerialNumber, FoldToBacs(serialNumber));
    label.PutText(kOwner, serviceUserNumber.GetLength() == 0 ? "TARQ" : "");
    label.PutText(kServiceUserNumber, serviceUserNumber);
    label.WriteTo(file);
}

void WriteHeaderLabel1(FILE* file, const CString& serviceUserNumber, const CString& serialNumber,
                       DATE creationDate, DATE expirationDate) {
    WriteFileHeader1(file, "HDR1", serviceUserNumber, serialNumber, creationDate, expirationDate);
}

void WriteHeaderLabel2(FILE* file) {
    WriteFileHeader2(file, "HDR2");
}

void WriteUserHeaderLabel(FILE* file, DATE processingDate, const CString& fileNumber) {
    if (!file) {
        return;
    }
    Label label(uhl1::kLayout);
    label.PutDate(uhl1::kProcessingDate, processingDate);
    label.PutText(uhl1::kFileNumber, fileNumber);
    label.WriteTo(file);
}

// Takes the number as it stands, without trimming; it matches HDR1 when the caller passes the
// string WriteVolumeLabel trimmed.
void WriteEndOfFileLabel1(FILE* file, const CString& serviceUserNumber, const CString& serialNumber,
                          DATE creationDate, DATE expirationDate) {
    WriteFileHeader1(file, "EOF1", serviceUserNumber, serialNumber, creationDate, expirationDate);
}

void WriteEndOfFileLabel2(FILE* file) {
    WriteFileHeader2(file, "EOF2");
}

// Each value goes through PutNumber, which puts a minus sign in the field's first position. A
// negative count therefore keeps six digits, and is written as -999999 at the lowest.
void WriteUserTrailerLabel(FILE* file, LONG debitTotal, LONG creditTotal, LONG debitCount, LONG creditCount) {
    if (!file) {
        return;
    }
    using namespace utl1;
    Label label(kLayout);
    label.PutNumber(kDebitTotal, debitTotal);
    label.PutNumber(kCreditTotal, creditTotal);
    label.PutNumber(kDebitCount, debitCount);
    label.PutNumber(kCreditCount, creditCount);
    label.WriteTo(file);
}
