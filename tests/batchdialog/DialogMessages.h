// What the batch identification dialog says and does, as the user sees it, and the cases both drivers
// run: shared by the tests that play the dialog through the linux stand-in's scripted user and those
// that drive it as a real window.
#pragma once

#include <windows.h>

#include <chrono>
#include <iterator>
#include <string>

#include "calendar/Calendar.h"
#include "resources/resource.h"

namespace batchdialogtest {

// What one run of the dialog gave.
struct Outcome {
    INT_PTR result = 0;
    std::string serialNo;
    std::string serviceUserNumber;
    std::string narrative;
    DATE processingDate = 0;
};

// A day as the dialog hands it back, at midnight.
inline DATE Day(int y, unsigned m, unsigned d) {
    return AutomationDateOf(std::chrono::year{y} / m / d);
}

// The texts of its message boxes.
inline constexpr char kNotAfterToday[] =
    "The system date is used as the creation date for this payment file.\r\nThe "
    "processing date you specify for payments MUST be after the current system date.";
inline constexpr char kHolidaySentence[] =
    "The date you specified falls on a Bank holiday. Try advancing the date \r\n";
inline constexpr char kWeekendSentence[] =
    "The date you specified falls on a weekend. Try advancing the date \r\n";
inline constexpr char kTooFar[] =
    "The processing date specified is too far in the future.\rProcessing dates can be at most "
    "39 days after today's date.";
inline constexpr char kOwnerId[] =
    "The User/Owner ID supplied is invalid.\rIf you have an ID, it MUST be 6 digits in "
    "length.\rIf you do not have an ID, please leave this field empty.";
inline constexpr char kSerialCharacters[] =
    "The Serial No can only contain A-Z and digits 0-9.\rPlease enter a revised Serial No and then retry.";
inline constexpr char kSerialBlank[] =
    "The Serial No cannot be blank.\rPlease enter a revised Serial No and then retry.";
inline constexpr char kSerialZero[] =
    "The Serial No cannot be zero.\rPlease enter a revised Serial No and then retry.";
inline constexpr char kNarrative[] =
    "The User Narrative can only contain A-Z, digits 0-9, space, '.', '-', '/' and "
    "'&'.\rPlease enter a revised User Narrative - or leave this field blank - and then retry.";

// Every message the dialog showed was a box of its own, with the given caption, text, buttons and
// icon, in this order.
struct ExpectedBox {
    const char* caption;
    std::string text;
    UINT buttons = MB_OK;
    UINT icon = MB_ICONWARNING;
};

inline const ExpectedBox kChangesQuestion = {"Changes have been made", "Do you wish to ignore these changes?",
                                             MB_YESNO, MB_ICONQUESTION};

// A processing date picked and confirmed with OK on the day `now`: accepted (no caption) or refused
// with the box given.
struct ProcessingDateCase {
    const char* name;
    WORD nowYear, nowMonth, nowDay;
    WORD year, month, day;
    const char* caption; // null: accepted
    std::string text;
};

inline const ProcessingDateCase kProcessingDateCases[] = {
    {"today", 2021, 6, 10, 2021, 6, 10, "Invalid Banking Date Specified", kNotAfterToday},
    {"yesterday", 2021, 6, 10, 2021, 6, 9, "Invalid Banking Date Specified", kNotAfterToday},
    {"tomorrow, a banking day", 2021, 6, 10, 2021, 6, 11, nullptr, ""},
    {"a Saturday", 2021, 6, 10, 2021, 6, 12, "Non-Banking Date Specified",
     std::string(kWeekendSentence) + "2 days to the next likely Banking Day."},
    {"a Sunday", 2021, 6, 10, 2021, 6, 13, "Non-Banking Date Specified",
     std::string(kWeekendSentence) + "1 day to the next likely Banking Day."},
    {"Good Friday", 2021, 3, 25, 2021, 4, 2, "Non-Banking Date Specified",
     std::string(kHolidaySentence) + "4 days to the next likely Banking Day."},
    {"Easter Monday", 2021, 3, 25, 2021, 4, 5, "Non-Banking Date Specified",
     std::string(kHolidaySentence) + "1 day to the next likely Banking Day."},
    {"39 days ahead", 2021, 6, 10, 2021, 7, 19, nullptr, ""},
    {"40 days ahead", 2021, 6, 10, 2021, 7, 20, "Invalid Processing Date Specified", kTooFar},
    {"a year ahead, on a weekday", 2021, 6, 10, 2022, 6, 10, "Invalid Processing Date Specified", kTooFar},
};

// Texts typed into the fields before OK: null leaves a field as it opened (Service User Number
// 123456, serial 000007, no narrative), "\b" empties it. Accepted (no caption), with the values the
// dialog hands back, or refused with the box given; `movesFocusTo` is the field the dialog then puts
// the focus in (0: it leaves the focus where it was).
struct FieldCheckCase {
    const char* name;
    const char* serviceUserNumber;
    const char* serialNo;
    const char* narrative;
    const char* caption; // null: accepted
    const char* text;
    int movesFocusTo;
    const char* expectedSerialNo;
    const char* expectedServiceUserNumber;
    const char* expectedNarrative;
};

inline const FieldCheckCase kFieldCheckCases[] = {
    {"as opened", nullptr, nullptr, nullptr, nullptr, nullptr, 0, "000007", "123456", ""},
    {"no Service User Number", "\b", nullptr, nullptr, nullptr, nullptr, 0, "000007", "      ", ""},
    {"five digits", "12345", nullptr, nullptr, "Owner ID Error", kOwnerId, IDC_SERVICE_USER_NUMBER, "", "",
     ""},
    {"one digit", "1", nullptr, nullptr, "Owner ID Error", kOwnerId, IDC_SERVICE_USER_NUMBER, "", "", ""},
    {"six digits", "987654", nullptr, nullptr, nullptr, nullptr, 0, "000007", "987654", ""},
    {"serial 12", nullptr, "12", nullptr, nullptr, nullptr, 0, "000012", "123456", ""},
    {"serial 000000", nullptr, "000000", nullptr, "Serial No Error", kSerialZero, 0, "", "", ""},
    {"serial 0", nullptr, "0", nullptr, "Serial No Error", kSerialZero, 0, "", "", ""},
    {"serial AB12", nullptr, "AB12", nullptr, nullptr, nullptr, 0, "AB12", "123456", ""},
    {"serial typed in lower case", nullptr, "ab12", nullptr, nullptr, nullptr, 0, "AB12", "123456", ""},
    {"serial 999999", nullptr, "999999", nullptr, nullptr, nullptr, 0, "999999", "123456", ""},
    {"serial empty", nullptr, "\b", nullptr, "Serial No Error", kSerialBlank, 0, "", "", ""},
    {"serial with a dash", nullptr, "12-4", nullptr, "Serial No Error", kSerialCharacters, 0, "", "", ""},
    {"serial with a space", nullptr, "A 1", nullptr, "Serial No Error", kSerialCharacters, 0, "", "", ""},
    // The ends of the letters and digits, and the characters beside them.
    {"serial Z9", nullptr, "Z9", nullptr, nullptr, nullptr, 0, "Z9", "123456", ""},
    {"serial with an at sign", nullptr, "@1", nullptr, "Serial No Error", kSerialCharacters, 0, "", "", ""},
    {"serial with a left bracket", nullptr, "[1", nullptr, "Serial No Error", kSerialCharacters, 0, "", "",
     ""},
    {"serial with a slash", nullptr, "1/2", nullptr, "Serial No Error", kSerialCharacters, 0, "", "", ""},
    {"serial with a colon", nullptr, "1:2", nullptr, "Serial No Error", kSerialCharacters, 0, "", "", ""},
    {"18-character narrative", nullptr, nullptr, "PAY 2021/06 & CO.-", nullptr, nullptr, 0, "000007",
     "123456", "PAY 2021/06 & CO.-"},
    {"narrative with a hash sign", nullptr, nullptr, "REF#1", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
    {"narrative with a comma", nullptr, nullptr, "SMITH,J", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
    {"narrative with a quote", nullptr, nullptr, "O'NEIL", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
    {"narrative AZ09", nullptr, nullptr, "AZ09", nullptr, nullptr, 0, "000007", "123456", "AZ09"},
    {"narrative with an at sign", nullptr, nullptr, "A@", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
    {"narrative with a left bracket", nullptr, nullptr, "A[", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
    {"narrative with a colon", nullptr, nullptr, "A:", "Invalid Narrative Specified", kNarrative,
     IDC_NARRATIVE, "", "", ""},
};

// A field's text set outright, as a program sends it, then OK: accepted (no caption), with the values
// the dialog hands back, or refused with the box given.
struct SetTextCase {
    const char* name;
    int id;
    const char* text;
    const char* caption; // null: accepted
    const char* message;
    const char* expectedSerialNo;
    const char* expectedServiceUserNumber;
};

inline const SetTextCase kSetTextCases[] = {
    {"lower-case serial", IDC_SERIAL_NO, "ab12", nullptr, nullptr, "AB12", "123456"},
    {"serial with a hash sign", IDC_SERIAL_NO, "A#1", "Serial No Error", kSerialCharacters, "", ""},
    {"serial whose first six are zeros", IDC_SERIAL_NO, "00000012", "Serial No Error", kSerialZero, "", ""},
    {"longer Service User Number", IDC_SERVICE_USER_NUMBER, "1234567", nullptr, nullptr, "000007", "123456"},
    {"letters in the Service User Number", IDC_SERVICE_USER_NUMBER, "AB12CD", nullptr, nullptr, "000007",
     "AB12CD"},
};

// The values the dialog is opened with and what its fields show of them.
struct OfferedValuesCase {
    const char* name;
    LONG serialNo;
    const char* serviceUserNumber;
    const char* fileNumber;
    const char* narrative;
    const char* shownServiceUserNumber;
    const char* shownSerialNo;
    const char* shownFileNumber;
    const char* shownNarrative;
    bool cancelAsks; // starting without a Service User Number counts as a change
};

inline const OfferedValuesCase kOfferedValuesCases[] = {
    {"no Service User Number", 7, "", "001", "", "", "000007", "001", "", true},
    {"six spaces for none", 7, "      ", "001", "", "", "000007", "001", "", false},
    {"a number", 12, "654321", "001", "WAGES", "654321", "000012", "001", "WAGES", false},
    {"values longer than their fields", 1234567, "1234567", "0012", "ABCDEFGHIJKLMNOPQRST", "123456",
     "123456", "001", "ABCDEFGHIJKLMNOPQR", false},
    {"serial 999999", 999999, "123456", "", "", "123456", "999999", "", "", false},
};

// Everything wrong at once, then put right one OK at a time (a Saturday, then 41 days ahead, then a
// banking day; the Service User Number, the serial, the narrative): each OK shows only the first
// refusal, so the boxes come in the order the checks run.
inline const ExpectedBox kCorrectionBoxes[] = {
    {"Non-Banking Date Specified", std::string(kWeekendSentence) + "2 days to the next likely Banking Day."},
    {"Invalid Processing Date Specified", kTooFar},
    {"Owner ID Error", kOwnerId},
    {"Serial No Error", kSerialBlank},
    {"Invalid Narrative Specified", kNarrative},
};

} // namespace batchdialogtest
