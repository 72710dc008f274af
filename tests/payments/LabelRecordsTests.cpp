#include "payments/LabelRecords.h"

#include "common/PaymentTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using paymenttest::CapturedFile;
using paymenttest::FieldOf;
using paymenttest::kLongMax;
using paymenttest::kLongMin;
using paymenttest::SplitRecords;

// The count must not be negative: the cast would turn -1 into a huge size and the string
// constructor would throw.
std::string Blanks(int count) {
    return std::string(static_cast<size_t>(count), ' ');
}

// The one label a writer produced, checked for its 80 characters and line end.
std::string OnlyLabel(const CapturedFile& file) {
    std::vector<std::string> records;
    // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void.
    // Execution therefore goes on after a failure, and the return below has to cope with an empty
    // list.
    EXPECT_TRUE(SplitRecords(file.Contents(), 80, records));
    EXPECT_EQ(1u, records.size());
    return records.empty() ? std::string() : records.front();
}

// The result is a two-digit year and a three-digit day of the year, taken from a DATE counted in
// days from 30 December 1899. 40178 is 31 December 2009, "09365", so 40183, five days on, is
// "10005". Fractions round down even below zero: -0.5 falls in day -1, "99363". NaN and -1e300
// must be turned away before any conversion to an integer, which C++ leaves undefined for them.
TEST(FormatBacsDate, YearAndDayOfYear) {
    const struct {
        DATE date;
        const char* expected;
    } cases[] = {
        {40183, "10005"},    // 5 January 2010
        {39813, "08366"},    // 31 December 2008, a leap year
        {40178, "09365"},    // 31 December 2009
        {36586, "00061"},    // 1 March 2000: divisible by 400, a leap year
        {73110, "00060"},    // 1 March 2100: divisible by 100 only, no leap year
        {39507, "08060"},    // 29 February 2008
        {44197, "21001"},    // 1 January 2021
        {40183.99, "10005"}, // the time of day is ignored
        {0, "99364"},        // 30 December 1899
        {-0.5, "99363"},     // half a day before it: 29 December 1899
        {2958465, "99365"},  // 31 December 9999
        {-657434, "00001"},  // 1 January 100
        {2958466, "00000"},  // no automation date
        {std::numeric_limits<double>::quiet_NaN(), "00000"},
        {-1e300, "00000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date);
        EXPECT_STREQ(c.expected, FormatBacsDate(c.date));
    }
}

TEST(WriteVolumeLabel, SerialNumberAndServiceUserNumber) {
    const struct {
        const char* serial;
        const char* serviceUserNumber;
        const char* trimmedNumber; // what the caller's number holds afterwards
        const char* serialField;   // 5-10
        const char* ownerField;    // 32-37
        const char* numberField;   // 42-47
    } cases[] = {
        {"000123", "123456", "123456", "000123", "      ", "123456"},
        {"AB12", "123456", "123456", "AB12  ", "      ", "123456"},
        {"000001", "      ", "", "000001", "TARQ  ", "      "},
        {"000001", "", "", "000001", "TARQ  ", "      "},
        {"000001", "  1234", "1234", "000001", "      ", "1234  "},
        {"1234567890", "1234567", "1234567", "123456", "      ", "123456"},
        // Only blanks are leading white space to remove; the tab stays and is written as a blank.
        {"7", "\t12345", "\t12345", "7     ", "      ", " 12345"},
        // The serial is folded into the BACS character set before it is cut (8-bit text of the
        // dialog, code page 1252: e acute, pound sign).
        {"a7", "123456", "123456", "A7    ", "      ", "123456"},
        {"\xe9#1\xa3*x9", "123456", "123456", "E 1  X", "      ", "123456"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.serial) + " / [" + c.serviceUserNumber + "]");
        CapturedFile file;
        CString serviceUserNumber(c.serviceUserNumber);
        WriteVolumeLabel(file.Get(), CString(c.serial), serviceUserNumber);
        EXPECT_STREQ(c.trimmedNumber, serviceUserNumber);
        const std::string label = OnlyLabel(file);
        EXPECT_EQ("VOL1", FieldOf(label, 1, 4));
        EXPECT_EQ(c.serialField, FieldOf(label, 5, 6));
        EXPECT_EQ(Blanks(21), FieldOf(label, 11, 21));
        EXPECT_EQ(c.ownerField, FieldOf(label, 32, 6));
        EXPECT_EQ(Blanks(4), FieldOf(label, 38, 4));
        EXPECT_EQ(c.numberField, FieldOf(label, 42, 6));
        EXPECT_EQ(Blanks(32), FieldOf(label, 48, 32));
        EXPECT_EQ("1", FieldOf(label, 80, 1));
    }
}

TEST(WriteVolumeLabel, WholeLabel) {
    CapturedFile file;
    CString serviceUserNumber("123456");
    WriteVolumeLabel(file.Get(), CString("000123"), serviceUserNumber);
    // Compares the line end and the stretches between fields too: 10 + 21 + 6 + 4 + 6 + 4 + 28 + 1
    // make the 80 characters.
    EXPECT_EQ("VOL1000123" + Blanks(21) + Blanks(6) + Blanks(4) + "123456" + Blanks(4) + Blanks(28) + "1\r\n",
              file.Contents());
}

using FileHeader1Writer = void (*)(FILE*, const CString&, const CString&, DATE, DATE);

TEST(WriteHeaderLabel1, HeaderAndEndOfFileLabelsCarryTheFileIdentifier) {
    const struct {
        const char* name;
        FileHeader1Writer write;
    } writers[] = {{"HDR1", WriteHeaderLabel1}, {"EOF1", WriteEndOfFileLabel1}};
    const struct {
        const char* serviceUserNumber;
        const char* serial;
        DATE creation;
        DATE expiration;
        const char* expectedAfterName;
    } cases[] = {
        {"123456", "000123", 39813, 40178,
         "A123456S  1123456000123"
         "00010001"
         "    "
         "  "
         " 08366"
         " 09365"
         " "
         "000000"
         "             "
         "       "},
        {"", "AB12", 44550, 44554.5,
         "A      S  1      AB12  "
         "00010001"
         "    "
         "  "
         " 21354"
         " 21358"
         " "
         "000000"
         "             "
         "       "},
        {"123456", "b-2/z", 39813, 40178,
         "A123456S  1123456B-2/Z "
         "00010001"
         "    "
         "  "
         " 08366"
         " 09365"
         " "
         "000000"
         "             "
         "       "},
        {"      ", "A7", 36586, 73110,
         "A      S  1      A7    "
         "00010001"
         "    "
         "  "
         " 00061"
         " 00060"
         " "
         "000000"
         "             "
         "       "},
    };
    for (const auto& w : writers) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(w.name) + " [" + c.serviceUserNumber + "] " + c.serial);
            CapturedFile file;
            w.write(file.Get(), CString(c.serviceUserNumber), CString(c.serial), c.creation, c.expiration);
            EXPECT_EQ(std::string(w.name) + c.expectedAfterName + "\r\n", file.Contents());
        }
    }
}

// Neither writer takes anything but the file, so after the name the text is constant: 11 + 35 + 2
// + 28 characters, and the name's 4 make 80.
TEST(WriteHeaderLabel2, HeaderAndEndOfFileLabelsHoldTheFixedValues) {
    const std::string afterName = "F"
                                  "02000"
                                  "00100" +
                                  Blanks(35) + "00" + Blanks(28) + "\r\n";
    CapturedFile header, endOfFile;
    WriteHeaderLabel2(header.Get());
    WriteEndOfFileLabel2(endOfFile.Get());
    EXPECT_EQ("HDR2" + afterName, header.Contents());
    EXPECT_EQ("EOF2" + afterName, endOfFile.Contents());
}

// The file number has three positions, left-aligned: "1" becomes "1  " and "12345" is cut to
// "123". A processing time of 39813.75 still counts as day 366 of 2008.
TEST(WriteUserHeaderLabel, ProcessingDateAndFileNumber) {
    const struct {
        DATE processing;
        const char* fileNumber;
        const char* dateField;
        const char* fileNumberField;
    } cases[] = {
        {40183, "001", " 10005", "001"},
        {39813.75, "1", " 08366", "1  "},
        {44553, "12345", " 21357", "123"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fileNumber);
        CapturedFile file;
        WriteUserHeaderLabel(file.Get(), c.processing, CString(c.fileNumber));
        EXPECT_EQ(std::string("UHL1") + c.dateField +
                      "999999    "
                      "00"
                      "000000"
                      "1 DAILY  " +
                      c.fileNumberField + Blanks(7) + Blanks(7) + Blanks(26) + "\r\n",
                  file.Contents());
    }
}

// Totals take 13 positions and counts 7, with a minus sign using up one of them. A 32-bit total
// fits at either end of its range, but a count may not: 10000000 is written as 9999999, and a
// negative count stops at -999999. The row with kLongMax and kLongMin is the one whose totals
// differ, so it alone would reveal debit and credit totals written in the wrong order.
TEST(WriteUserTrailerLabel, TotalsAndCountsZeroFilled) {
    const struct {
        LONG debitTotal, creditTotal, debitCount, creditCount;
        const char* fields; // positions 5-44
    } cases[] = {
        {123456, 123456, 1, 3,
         "0000000123456"
         "0000000123456"
         "0000001"
         "0000003"},
        {0, 0, 1, 0,
         "0000000000000"
         "0000000000000"
         "0000001"
         "0000000"},
        // A batch total can be negative when a negative amount failed its check.
        {-500, -500, 1, 1,
         "-000000000500"
         "-000000000500"
         "0000001"
         "0000001"},
        {kLongMax, kLongMin, 9999999, 32000,
         "0002147483647"
         "-002147483648"
         "9999999"
         "0032000"},
        // Counts that the seven digits cannot show stop at the largest they can.
        {1, 1, 10000000, kLongMax,
         "0000000000001"
         "0000000000001"
         "9999999"
         "9999999"},
        {1, 1, -1, kLongMin,
         "0000000000001"
         "0000000000001"
         "-000001"
         "-999999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fields);
        CapturedFile file;
        WriteUserTrailerLabel(file.Get(), c.debitTotal, c.creditTotal, c.debitCount, c.creditCount);
        EXPECT_EQ(std::string("UTL1") + c.fields + Blanks(10) + Blanks(26) + "\r\n", file.Contents());
    }
}

// The leading blanks must survive, which means the volume label writer has to test the file before
// it trims the number.
TEST(LabelWriters, NullFileWritesNothingAndKeepsTheNumber) {
    CString serviceUserNumber("  123456");
    WriteVolumeLabel(nullptr, CString("000001"), serviceUserNumber);
    WriteHeaderLabel1(nullptr, serviceUserNumber, CString("000001"), 44550, 44554);
    WriteHeaderLabel2(nullptr);
    WriteUserHeaderLabel(nullptr, 44553, CString("001"));
    WriteEndOfFileLabel1(nullptr, serviceUserNumber, CString("000001"), 44550, 44554);
    WriteEndOfFileLabel2(nullptr);
    WriteUserTrailerLabel(nullptr, 1, 1, 1, 1);
    EXPECT_STREQ("  123456", serviceUserNumber);
}

// Values that do not belong in a label never change its length or break its line.
TEST(LabelWriters, BadTextsKeepEveryLabelAtEightyCharacters) {
    // Must outlive the table below, which holds a bare pointer into its buffer.
    const std::string longText(300, 'X');
    const char* texts[] = {
        "", "\r\n", "12\r\n34", "\t\x01\x1f\x7f", "\xe9\xe8\xff\x80\xa0", longText.c_str(), "AB\nCD\rEF\n\r"};
    for (const char* text : texts) {
        SCOPED_TRACE(::testing::PrintToString(std::string(text)));
        CapturedFile file;
        CString serviceUserNumber(text);
        // Trims its own variable; the later writers get fresh copies of the raw text, so leading
        // blanks or control characters reach them unchanged.
        WriteVolumeLabel(file.Get(), CString(text), serviceUserNumber);
        WriteHeaderLabel1(file.Get(), CString(text), CString(text), 44550, 44554);
        WriteHeaderLabel2(file.Get());
        WriteUserHeaderLabel(file.Get(), 44553, CString(text));
        WriteEndOfFileLabel1(file.Get(), CString(text), CString(text), 44550, 44554);
        WriteEndOfFileLabel2(file.Get());
        WriteUserTrailerLabel(file.Get(), kLongMin, kLongMax, kLongMin, kLongMax);
        std::vector<std::string> labels;
        // Fatal, since the checks below make sense only once the text has split into whole labels.
        // A label that is one character short or holds a stray line break is caught here.
        ASSERT_TRUE(SplitRecords(file.Contents(), 80, labels));
        ASSERT_EQ(7u, labels.size());
        for (const std::string& label : labels) {
            for (char c : label) {
                // Plain char may be signed; without the cast a byte such as 0xE9 would be negative
                // and fail the comparison with 0x20, although high bytes are allowed.
                const auto code = static_cast<unsigned char>(c);
                EXPECT_TRUE(code >= 0x20 && code != 0x7F)
                    << "control character " << unsigned(code) << " in " << label;
            }
        }
    }
}

} // namespace
