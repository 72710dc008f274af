// What the batch identification dialog says, as the user reads it: shared by the tests that play
// the dialog through the linux stand-in's scripted user and those that drive it as a real window.
#pragma once

#include <windows.h>

#include <string>

namespace batchdialogtest {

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

} // namespace batchdialogtest
