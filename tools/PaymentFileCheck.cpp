/*
 * Checks a BACS payment file held in memory and renders the findings as text or JSON. The text is
 * split into records, and each passes through a character check, an order check and the checks of
 * its own kind, while running totals and views of earlier labels are kept for later records to be
 * compared with. Findings and the file's summary collect in one report, which is sorted by
 * position at the end because some findings concern earlier records. The views point into the
 * file's text, so that text must stay alive until checking is done.
 */
#include "PaymentFileCheck.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>

#include "BatchCsv.h"
#include "calendar/Calendar.h"

namespace dorvnet {

namespace {

constexpr size_t kLabelLength = 80;
constexpr size_t kShortDataLength = 100;
// The six extra characters are a blank and a yyddd date, starting at column 101.
constexpr size_t kDatedDataLength = 106;

// The largest payment file `dorvnet check` reads: some five million records.
constexpr uint64_t kMaxCheckedFileBytes = 512ull << 20;

// Where a record stands in the file's order.
enum Stage { kVol1, kHdr1, kHdr2, kUhl1, kData, kEof1, kEof2, kUtl1, kStages };
// Indexed by Stage, so the names must stand in the order of the enumerators. kStages has no name
// here: it is the count, and also the expected stage once UTL1 has been read.
constexpr const char* kStageNames[kStages] = {"VOL1",          "HDR1", "HDR2", "UHL1",
                                              "a data record", "EOF1", "EOF2", "UTL1"};

// Tells a record's kind from its first four characters. Whatever matches no label is taken as
// data, including an empty record or one shorter than four characters, and its length is then
// reported by the data record check.
Stage StageOf(std::string_view record) {
    if (record.size() >= 4) {
        static constexpr std::array<std::pair<const char*, Stage>, 7> labels = {{{"VOL1", kVol1},
                                                                                 {"HDR1", kHdr1},
                                                                                 {"HDR2", kHdr2},
                                                                                 {"UHL1", kUhl1},
                                                                                 {"EOF1", kEof1},
                                                                                 {"EOF2", kEof2},
                                                                                 {"UTL1", kUtl1}}};
        for (const auto& [name, stage] : labels) {
            // Compares exactly four bytes, since the record is a view with no terminator. The size
            // test above keeps this inside the record.
            if (std::memcmp(record.data(), name, 4) == 0)
                return stage;
        }
    }
    return kData;
}

// The characters BACS accepts: upper-case letters, digits, blank, full stop, ampersand, slash and
// hyphen. Lower case is folded by many submission routes, so it is only a warning.
enum CharacterClass : unsigned char { kAccepted, kLowerCase, kRefused };

// Builds the lookup table at compile time. Every byte starts as refused, and the accepted and
// lower-case ranges are then opened, so control characters and bytes from 0x80 up stay refused.
constexpr std::array<unsigned char, 256> CharacterClasses() {
    std::array<unsigned char, 256> classes{};
    for (auto& c : classes)
        c = kRefused;
    for (int c = 'A'; c <= 'Z'; ++c)
        classes[c] = kAccepted;
    for (int c = '0'; c <= '9'; ++c)
        classes[c] = kAccepted;
    for (unsigned char c : {' ', '.', '&', '/', '-'})
        classes[c] = kAccepted;
    for (int c = 'a'; c <= 'z'; ++c)
        classes[c] = kLowerCase;
    return classes;
}
constexpr std::array<unsigned char, 256> kCharacterClasses = CharacterClasses();

// A record's text as a report shows it: printable ASCII as it is, every other byte as \xNN.
std::string Printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (char c : text) {
        // Plain char may be signed. Without the cast a byte such as 0xE9 could be negative, and
        // the shift below would give an index outside the hex digits.
        auto u = static_cast<unsigned char>(c);
        if (u >= 0x20 && u < 0x7F) {
            shown += c;
        } else {
            static const char hex[] = "0123456789ABCDEF";
            shown += "\\x";
            shown += hex[u >> 4];
            shown += hex[u & 15];
        }
    }
    return shown;
}

// The quotes make leading and trailing blanks of a field visible in a message.
std::string Shown(std::string_view text) {
    return '"' + Printable(text) + '"';
}

// An empty text does not count as digits, so a true result means there is at least one digit to
// convert.
bool AllDigits(std::string_view text) {
    if (text.empty())
        return false;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
    }
    return true;
}

bool AllBlanks(std::string_view text) {
    return text.find_first_not_of(' ') == std::string_view::npos;
}

// Converts without any test of its own: callers must have passed the text through AllDigits. The
// widest field converted here has 13 digits, far below the limit of int64_t.
int64_t NumberOf(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

// Removes trailing blanks and leaves leading ones. The result is a view into the same text, and is
// empty when the text is all blanks.
std::string_view TrimmedRight(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

// Formats pence as pounds with two decimals: 123456 gives 1234.56 and -5 gives -0.05. The sign is
// written separately, because -5 / 100 is 0 and would lose it.
std::string Pounds(int64_t pence) {
    const bool negative = pence < 0;
    // Negating in unsigned arithmetic is defined for the smallest int64_t too, where negating the
    // signed value would overflow.
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(pence) : static_cast<uint64_t>(pence);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

std::string FormatDay(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// A yyddd date: the year's last two digits (the years 2000 to 2099) and the day of the year.
std::optional<std::chrono::year_month_day> BacsDate(std::string_view digits) {
    if (digits.size() != 5 || !AllDigits(digits))
        return std::nullopt;
    const std::chrono::year year(2000 + static_cast<int>(NumberOf(digits.substr(0, 2))));
    const int dayOfYear = static_cast<int>(NumberOf(digits.substr(2)));
    const int daysInYear = year.is_leap() ? 366 : 365;
    // Day 366 passes in a leap year alone: 24366 is 31 December 2024, while 23366 is refused.
    if (dayOfYear < 1 || dayOfYear > daysInYear)
        return std::nullopt;
    // Day 1 is 1 January itself, hence the minus one: 24060 is 1 January 2024 plus 59 days, which
    // is 29 February.
    return std::chrono::year_month_day(std::chrono::sys_days(year / std::chrono::January / 1) +
                                       std::chrono::days(dayOfYear - 1));
}

// The published transaction codes: credits, debits, and the instructions that move no money.
enum class CodeKind { Credit, Debit, Instruction, Unknown };
// The kind decides which trailer total an amount is added to and whether an amount of zero is
// allowed. The comparison is exact, so a code in lower case is Unknown.
CodeKind KindOfCode(std::string_view code) {
    static constexpr std::pair<const char*, CodeKind> codes[] = {
        {"99", CodeKind::Credit},      {"Z4", CodeKind::Credit},      {"Z5", CodeKind::Credit},
        {"01", CodeKind::Debit},       {"17", CodeKind::Debit},       {"18", CodeKind::Debit},
        {"19", CodeKind::Debit},       {"0C", CodeKind::Instruction}, {"0N", CodeKind::Instruction},
        {"0S", CodeKind::Instruction},
    };
    for (const auto& [text, kind] : codes) {
        if (code == text)
            return kind;
    }
    return CodeKind::Unknown;
}

// Holds the state of one pass over one file. Nothing resets that state, so each file needs a new
// checker. It keeps references to the report and the further check, and views into the text, all
// of which must outlive it.
class FileChecker {
public:
    FileChecker(CheckReport& report, const DataRecordCheck& furtherCheck)
        : report_(report), furtherCheck_(furtherCheck) {}

    void Check(std::string_view text) {
        if (text.empty()) {
            // An empty file gets this one error. Returning here skips Finish, which would
            // otherwise list every label as missing as well.
            Error(1, 1, "the file is empty");
            return;
        }
        size_t at = 0;
        while (at < text.size()) {
            const char* start = text.data() + at;
            const void* newline = std::memchr(start, '\n', text.size() - at);
            // Counted before anything is reported, so record numbers in messages begin at 1.
            ++record_;
            std::string_view line;
            if (newline == nullptr) {
                line = text.substr(at);
                // The unterminated rest is still checked as a record, and moving to the end of the
                // text ends the loop. A file that ends in a line feed does not come here, so it
                // yields no empty last record.
                at = text.size();
                Error(record_, line.size() + 1, "the record has no line end (CR LF)");
            } else {
                const size_t end = static_cast<size_t>(static_cast<const char*>(newline) - text.data());
                line = text.substr(at, end - at);
                at = end + 1;
                // The carriage return is part of the line end, so it is removed before the record
                // is measured and its characters are checked. Left in place, it would make an
                // 80-character label 81 long and be reported as a refused character.
                if (!line.empty() && line.back() == '\r')
                    line.remove_suffix(1);
                else
                    Error(record_, line.size() + 1, "the record ends with LF alone, not CR LF");
            }
            CheckRecord(line);
        }
        Finish();
    }

private:
    void Error(size_t record, size_t column, std::string message) {
        report_.Report(Severity::Error, record, column, std::move(message));
    }
    void Warning(size_t record, size_t column, std::string message) {
        report_.Report(Severity::Warning, record, column, std::move(message));
    }

    // The field at 1-based `column` of `width`, or nothing when the record is too short for it (its
    // length is reported once, by itself).
    static std::optional<std::string_view> Field(std::string_view record, size_t column, size_t width) {
        // The record must reach the field's last column: column 5 with width 6 needs 10
        // characters, and a record of 9 gives nothing.
        if (record.size() < column - 1 + width)
            return std::nullopt;
        return record.substr(column - 1, width);
    }

    // Reports a field that is present but not all digits. A field beyond the record's end is
    // passed over, so a short record does not draw one error for each field it lacks.
    void ExpectDigits(std::string_view record, size_t column, size_t width, const char* what) {
        auto field = Field(record, column, width);
        if (field && !AllDigits(*field))
            Error(record_, column,
                  std::string(what) + " " + Shown(*field) + " is not " + std::to_string(width) +
                      (width == 1 ? " digit" : " digits"));
    }

    // The literal's own length sets the width of the field compared with it.
    void ExpectLiteral(std::string_view record, size_t column, std::string_view literal, const char* what) {
        auto field = Field(record, column, literal.size());
        if (field && *field != literal)
            Error(record_, column, std::string(what) + " is " + Shown(*field) + ", not " + Shown(literal));
    }

    // A blank and a yyddd date at `column`: the date, or nothing after reporting what is wrong.
    std::optional<std::chrono::year_month_day> ExpectDate(std::string_view record, size_t column,
                                                          const char* what) {
        auto field = Field(record, column, 6);
        if (!field)
            return std::nullopt;
        // Every data record repeats the processing date: a sound field read before is known.
        if (*field == lastDateField_)
            return lastDate_;
        // A missing blank is reported, but the five characters after it are still read as a date,
        // so the caller can go on to compare that date.
        if ((*field)[0] != ' ')
            Error(record_, column,
                  std::string(what) + " field " + Shown(*field) + " does not begin with a blank");
        auto date = BacsDate(field->substr(1));
        // The field is remembered only if it has both its blank and a valid date. A faulty one is
        // therefore examined and reported again in each record that repeats it.
        if (!date)
            Error(record_, column + 1,
                  std::string(what) + " " + Shown(field->substr(1)) + " is not a date in the form yyddd");
        else if ((*field)[0] == ' ')
            lastDateField_ = *field, lastDate_ = date;
        return date;
    }

    // Reports each unbroken run of characters of the same class once, at its first column.
    // "Smith#" gives a warning for "mith" at column 2 and an error for "#" at column 6.
    void CheckCharacters(std::string_view record) {
        size_t i = 0;
        while (i < record.size()) {
            // The cast keeps the index within 0 to 255 where char is signed.
            const unsigned char kind = kCharacterClasses[static_cast<unsigned char>(record[i])];
            if (kind == kAccepted) {
                ++i;
                continue;
            }
            size_t end = i + 1;
            while (end < record.size() && kCharacterClasses[static_cast<unsigned char>(record[end])] == kind)
                ++end;
            std::string_view run = record.substr(i, end - i);
            if (kind == kLowerCase)
                Warning(record_, i + 1,
                        "lower case " + Shown(run) + ": BACS accepts upper-case letters only");
            else
                Error(record_, i + 1,
                      (run.size() == 1 ? "the character " : "the characters ") + Shown(run) +
                          (run.size() == 1 ? " is" : " are") + " outside the BACS character set");
            i = end;
        }
    }

    // Sends one record, already without its line end, through the checks. A record out of order
    // still gets the checks of its own kind, so its content is examined as well as its place.
    void CheckRecord(std::string_view record) {
        CheckCharacters(record);
        const Stage stage = StageOf(record);
        CheckOrder(stage);
        if (stage == kData) {
            CheckDataRecord(record);
            return;
        }
        // Too short a label is reported just past its last character, too long a one at column 81.
        // The field checks below still run on whatever columns are there.
        if (record.size() != kLabelLength)
            Error(record_, std::min(record.size(), kLabelLength) + 1,
                  std::string(kStageNames[stage]) + " is " + std::to_string(record.size()) +
                      " characters long; a label has 80");
        switch (stage) {
        case kVol1:
            CheckVolumeLabel(record);
            break;
        case kHdr1:
            CheckHeaderLabel1(record);
            // Kept for EOF1, which must repeat it. If HDR1 comes more than once, the latest is the
            // one compared.
            hdr1_ = record;
            break;
        case kHdr2:
            ExpectLiteral(record, 5, "F", "the record format");
            ExpectDigits(record, 6, 5, "the block length");
            ExpectDigits(record, 11, 5, "the record length");
            ExpectDigits(record, 51, 2, "the buffer offset");
            hdr2_ = record;
            break;
        case kUhl1:
            CheckUserHeaderLabel(record);
            break;
        case kEof1:
            CheckHeaderLabel1(record);
            CompareWithHeader(record, hdr1_, "HDR1");
            break;
        case kEof2:
            CompareWithHeader(record, hdr2_, "HDR2");
            break;
        case kUtl1:
            CheckUserTrailerLabel(record);
            break;
        default:
            break;
        }
    }

    // Compares the record's place with the one expected and moves the expectation forward, never
    // back. If HDR2 is missing, UHL1 arrives where HDR2 belongs: that is one error, data is
    // expected next, and the records that follow are in place again.
    void CheckOrder(Stage stage) {
        // The first data record is met while kData is expected. It moves the expectation on to
        // EOF1, so further data records need the second condition to be in place.
        const bool inPlace = stage == expected_ || (stage == kData && expected_ == kEof1 && sawData_);
        if (!inPlace) {
            if (expected_ == kStages)
                Error(record_, 1, std::string(kStageNames[stage]) + " after UTL1, which ends the file");
            else
                Error(record_, 1,
                      std::string(kStageNames[stage]) + " where " + kStageNames[expected_] + " belongs");
        }
        // A record that belongs further on is taken as if what belongs before it were missing; one
        // that belongs further back (a repeat, one of two swapped) leaves the order where it was. So
        // one record out of place is reported once.
        if (expected_ == kStages || (!inPlace && stage < expected_))
            return;
        if (stage == kData) {
            sawData_ = true;
            expected_ = kEof1;
        } else {
            // The payments end here, so those still open are settled before EOF1's own fields are
            // checked.
            if (stage == kEof1)
                FinishPayments();
            expected_ = static_cast<Stage>(stage + 1);
        }
    }

    void CheckVolumeLabel(std::string_view record) {
        if (auto serial = Field(record, 5, 6)) {
            std::string_view text = TrimmedRight(*serial);
            // Trailing blanks are already gone, so a blank that is left is leading or inner and
            // fails the letter and digit test. "AB12  " is valid, while " AB12 " and six blanks
            // are not.
            bool valid = !text.empty();
            for (char c : text)
                valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            if (!valid)
                Error(record_, 5,
                      "the serial number " + Shown(*serial) +
                          " is not one to six letters or digits, left-justified");
            // The field is kept with its padding because HDR1 and EOF1 are compared over all six
            // columns. The summary gets the trimmed form.
            serial_ = *serial;
            report_.summary.serial = Printable(text);
        }
        if (auto sun = Field(record, 42, 6)) {
            // Blanks are accepted here, and the summary then holds an empty number, which the text
            // report shows as "none".
            if (!AllDigits(*sun) && !AllBlanks(*sun))
                Error(record_, 42, "the Service User Number " + Shown(*sun) + " is not six digits");
            sun_ = *sun;
            report_.summary.serviceUserNumber = Printable(TrimmedRight(*sun));
        }
        ExpectLiteral(record, 80, "1", "the label standard level");
    }

    // HDR1 and EOF1: the file identifier, the serial, the dates.
    void CheckHeaderLabel1(std::string_view record) {
        const std::string name(record.substr(0, 4));
        ExpectLiteral(record, 5, "A", "the first character of the file identifier");
        ExpectLiteral(record, 12, "S", "the file identifier's position 12");
        ExpectLiteral(record, 15, "1", "the file identifier's position 15");
        // The Service User Number stands twice in this label, and both places must match VOL1.
        // Without a number from VOL1 there is nothing to compare, and the check is passed over.
        for (size_t column : {6, 16}) {
            auto sun = Field(record, column, 6);
            if (sun && sun_ && *sun != *sun_)
                Error(record_, column,
                      "the Service User Number " + Shown(*sun) + " is not VOL1's " + Shown(*sun_));
        }
        auto serial = Field(record, 22, 6);
        if (serial && serial_ && *serial != *serial_)
            Error(record_, 22, "the serial number " + Shown(*serial) + " is not VOL1's " + Shown(*serial_));
        ExpectDigits(record, 28, 8, "the file section and sequence numbers");
        auto creation = ExpectDate(record, 42, "the creation date");
        auto expiration = ExpectDate(record, 48, "the expiration date");
        // The expiration must be a later day: the same day is an error too. The column is 49
        // because the field at 48 begins with a blank.
        if (creation && expiration && std::chrono::sys_days(*expiration) <= std::chrono::sys_days(*creation))
            Error(record_, 49,
                  "the expiration date " + FormatDay(*expiration) + " is not after the creation date " +
                      FormatDay(*creation));
        ExpectDigits(record, 55, 6, "the block count");
        // Later checks use the creation date of HDR1. EOF1 goes through this method as well, but
        // must not replace it.
        if (name == "HDR1")
            creation_ = creation;
    }

    // EOF1 and EOF2 repeat HDR1 and HDR2 but for their names (and EOF1's block count).
    void CompareWithHeader(std::string_view record, std::optional<std::string_view> header,
                           const char* headerName) {
        // Without the header there is nothing to compare, and the order check has already reported
        // it missing.
        if (!header)
            return;
        // Starts after the four-character name and stops at the end of the shorter record. A wrong
        // length has its own error.
        for (size_t i = 4; i < std::min(record.size(), header->size()); ++i) {
            // Index 54 is column 55, so this leaves out columns 55 to 60. The fourth character of
            // the header's name tells HDR1 from HDR2, where these columns are compared like the
            // others.
            const bool blockCount = headerName[3] == '1' && i >= 54 && i < 60;
            if (!blockCount && record[i] != (*header)[i]) {
                Error(record_, i + 1,
                      std::string(record.substr(0, 4)) + " differs from " + headerName + " from column " +
                          std::to_string(i + 1) + ": " + Shown(record.substr(i, 1)) + " where " + headerName +
                          " has " + Shown(header->substr(i, 1)));
                // Stops at the first difference, since one shifted character would make nearly
                // every later column differ.
                return;
            }
        }
    }

    void CheckUserHeaderLabel(std::string_view record) {
        // Stays empty when the date is faulty, and the checks that depend on it, here and in the
        // data records, are then passed over.
        processingDate_ = ExpectDate(record, 5, "the processing date");
        if (processingDate_) {
            report_.summary.processingDate = FormatDay(*processingDate_);
            LONG days = 0;
            NonBankingReason reason = NonBankingReason::None;
            // The calendar gives the reason along with its answer, and the message uses it to tell
            // a weekend from a bank holiday.
            if (!IsBankingDay(AutomationDateOf(*processingDate_), days, reason))
                Error(record_, 6,
                      "the processing date " + FormatDay(*processingDate_) + " is not a banking day (" +
                          (reason == NonBankingReason::Weekend ? "a weekend" : "a bank holiday") + ")");
            // Compared only when HDR1 gave a valid creation date. The same day is accepted.
            if (creation_ && std::chrono::sys_days(*processingDate_) < std::chrono::sys_days(*creation_))
                Warning(record_, 6,
                        "the processing date " + FormatDay(*processingDate_) +
                            " is before the creation date " + FormatDay(*creation_));
        }
        ExpectDigits(record, 11, 6, "the receiving party identification");
        ExpectDigits(record, 21, 2, "the currency code");
        ExpectDigits(record, 23, 6, "the country code");
        ExpectDigits(record, 38, 3, "the file number");
    }

    // Checks a data record's fields, then adds it to the totals and balances it against the
    // contras. The order matters: the amount must be read before it is added, and the further
    // check runs last, once the record's own findings are in the report.
    void CheckDataRecord(std::string_view record) {
        // The first record with either permitted length sets the length for the file. A record of
        // any other length does not, so one damaged record at the start does not make the
        // following ones wrong.
        if (!dataLength_ && (record.size() == kShortDataLength || record.size() == kDatedDataLength))
            dataLength_ = record.size();
        // Once this test has passed, the record has a permitted length, so dataLength_ is set and
        // can be read in the branch below.
        if (record.size() != kShortDataLength && record.size() != kDatedDataLength)
            Error(record_, std::min(record.size(), kDatedDataLength) + 1,
                  "a data record is " + std::to_string(record.size()) +
                      " characters long; it has 100, or 106 with the processing date");
        else if (record.size() != *dataLength_)
            Error(record_, kShortDataLength + 1,
                  "a data record is " + std::to_string(record.size()) +
                      " characters long, the file's first one " + std::to_string(*dataLength_));
        // The code from here on takes fields by fixed position up to column 100. A shorter record
        // is therefore neither counted nor added to a total, and does not reach the further check.
        if (record.size() < kShortDataLength)
            return;

        ExpectDigits(record, 1, 6, "the destination sort code");
        ExpectDigits(record, 7, 8, "the destination account number");
        ExpectDigits(record, 15, 1, "the destination account type");
        ExpectDigits(record, 18, 6, "the originating sort code");
        ExpectDigits(record, 24, 8, "the originating account number");

        const std::string_view code = record.substr(15, 2);
        const CodeKind kind = KindOfCode(code);
        if (kind == CodeKind::Unknown)
            Error(record_, 16, "transaction code " + Shown(code) + " is not a BACS transaction code");

        // Index 35 is column 36. The amount stays empty if it cannot be read, which sets it apart
        // from a real zero in the tests below.
        const std::string_view amountField = record.substr(35, 11);
        std::optional<int64_t> amount;
        if (AllDigits(amountField))
            amount = NumberOf(amountField);
        else if (amountField[0] == '-' && AllDigits(amountField.substr(1)))
            Error(record_, 36, "the amount " + Shown(amountField) + " is negative");
        else
            Error(record_, 36, "the amount " + Shown(amountField) + " is not 11 digits");

        // A contra is recognised by its text in columns 65 to 82 and not by its transaction code.
        // Trailing blanks are ignored, but a leading blank makes the record a payment.
        const bool contra = TrimmedRight(record.substr(64, 18)) == "CONTRA";
        // An instruction moves no money and may carry zero. With any other code, an unknown one
        // included, zero is an error.
        if (amount && *amount == 0 && kind != CodeKind::Instruction)
            Error(record_, 36, contra ? "the contra's amount is zero" : "the amount is zero");

        // The date exists in the long form alone. A date differing from UHL1's is a warning, and
        // it is compared only when both dates are valid.
        if (record.size() == kDatedDataLength) {
            if (auto date = ExpectDate(record, 101, "the processing date");
                date && processingDate_ && *date != *processingDate_)
                Warning(record_, 102,
                        "the processing date " + FormatDay(*date) + " is not UHL1's " +
                            FormatDay(*processingDate_));
        }

        // Contras are included, since the trailer's totals are compared with these sums. Payments
        // of 1000 and 250 pence under code 99 and a contra of 1250 under code 17 give a credit
        // total of 1250 from 2 items and a debit total of 1250 from 1.
        if (amount) {
            if (kind == CodeKind::Credit) {
                creditTotal_ += *amount;
                ++creditCount_;
            } else if (kind == CodeKind::Debit) {
                debitTotal_ += *amount;
                ++debitCount_;
            }
        }
        if (contra) {
            ContraSummary summary;
            summary.record = record_;
            // The summary takes copies with unprintable bytes escaped, so it stays usable after
            // the file's text is gone.
            summary.sortCode = Printable(record.substr(0, 6));
            summary.accountNumber = Printable(record.substr(6, 8));
            summary.accountName = Printable(TrimmedRight(record.substr(82, 18)));
            summary.transactionCode = Printable(code);
            summary.amountPence = amount.value_or(0);
            // A contra must equal the sum of the payments since the contra before it: after 1000
            // and 250 pence it must be 1250. An unreadable contra amount has its own error and is
            // not compared.
            if (amount && *amount != openPaymentsPence_)
                Error(record_, 36,
                      "the contra's amount " + Pounds(*amount) + " is not the " + Pounds(openPaymentsPence_) +
                          " of the " + std::to_string(openPayments_) + " payments it balances");
            if (openPayments_ == 0)
                Error(record_, 1, "a contra record balances no payments");
            report_.summary.contras.push_back(std::move(summary));
            openPayments_ = 0;
            openPaymentsPence_ = 0;
        } else {
            ++report_.summary.payments;
            report_.summary.totalPence += amount.value_or(0);
            ++openPayments_;
            openPaymentsPence_ += amount.value_or(0);
            firstOpenPayment_ = firstOpenPayment_ ? firstOpenPayment_ : record_;
        }
        // The further check is optional. It writes to the same report, so --strict and the final
        // sorting apply to its findings too.
        if (furtherCheck_)
            furtherCheck_(DataRecordView{record_, record, contra}, report_);
    }

    // At EOF1 (or the end of the file): payments after the last contra balance against nothing.
    void FinishPayments() {
        if (openPayments_ > 0)
            Error(firstOpenPayment_, 1,
                  std::to_string(openPayments_) +
                      (openPayments_ == 1 ? " payment from this record on is"
                                          : " payments from this record on are") +
                      " balanced by no contra record");
        // Emptied so that the second call, from Finish, does not report the same payments again
        // after EOF1 has done so.
        openPayments_ = 0;
        openPaymentsPence_ = 0;
        firstOpenPayment_ = 0;
    }

    // Compares the trailer with what the data records added up to, so it depends on those records
    // having been read before it.
    void CheckUserTrailerLabel(std::string_view record) {
        struct Total {
            size_t column, width;
            int64_t counted;
            const char* what;
        } totals[] = {
            {5, 13, debitTotal_, "the debit total"},
            {18, 13, creditTotal_, "the credit total"},
            {31, 7, debitCount_, "the debit item count"},
            {38, 7, creditCount_, "the credit item count"},
        };
        for (const Total& total : totals) {
            auto field = Field(record, total.column, total.width);
            if (!field)
                continue;
            if (!AllDigits(*field)) {
                Error(record_, total.column,
                      std::string(total.what) + " " + Shown(*field) + " is not " +
                          std::to_string(total.width) + " digits");
            } else if (NumberOf(*field) != total.counted) {
                // The two fields of 13 digits hold money and are shown in pounds, while those of 7
                // digits are plain item counts.
                const bool pence = total.width == 13;
                Error(record_, total.column,
                      std::string(total.what) + " " + Shown(*field) + " is not the records' " +
                          (pence ? Pounds(total.counted) : std::to_string(total.counted)));
            }
        }
    }

    // Runs after the last record. It settles payments still open, which happens when no EOF1 was
    // accepted, and then names what the file lacks.
    void Finish() {
        FinishPayments();
        if (expected_ != kStages) {
            std::string missing;
            // Everything from the expected stage to UTL1 is missing. A file that stops after EOF1
            // is reported as ending without EOF2, UTL1.
            for (int stage = expected_; stage < kStages; ++stage) {
                if (stage == kData && sawData_)
                    continue;
                if (stage == kData && !sawData_) {
                    missing += missing.empty() ? "" : ", ";
                    missing += "data records";
                    continue;
                }
                missing += missing.empty() ? "" : ", ";
                missing += kStageNames[stage];
            }
            // Placed one past the last record, where the first missing one would have stood, so it
            // sorts after the findings of the records that were read.
            Error(record_ + 1, 1, "the file ends without " + missing);
        }
    }

    CheckReport& report_;
    const DataRecordCheck& furtherCheck_;
    size_t record_ = 0;
    // The stage the next record should have. It moves forward only and reaches kStages after UTL1.
    Stage expected_ = kVol1;
    bool sawData_ = false;
    std::optional<size_t> dataLength_;
    // Views into the file's text, empty until the label concerned has been read. The comparisons
    // test for that, so a missing label does not cause further errors.
    std::optional<std::string_view> serial_, sun_, hdr1_, hdr2_;
    std::optional<std::chrono::year_month_day> creation_, processingDate_, lastDate_;
    // The last sound date field with its blank. It starts out empty and so cannot equal a
    // six-character field before one has been stored.
    std::string_view lastDateField_;
    // Filled by the data records and compared with UTL1. The totals are in pence.
    int64_t debitTotal_ = 0, creditTotal_ = 0, debitCount_ = 0, creditCount_ = 0;
    size_t openPayments_ = 0, firstOpenPayment_ = 0;
    int64_t openPaymentsPence_ = 0;
};

void AppendJsonProblem(std::string& json, const FileProblem& problem) {
    json += "{\"record\":" + std::to_string(problem.record) +
            ",\"column\":" + std::to_string(problem.column) +
            ",\"severity\":" + (problem.severity == Severity::Error ? "\"error\"" : "\"warning\"") +
            ",\"message\":" + JsonString(problem.message) + "}";
}

} // namespace

// With --strict every finding is stored as an error, including those of the further check. The
// counts and the printed lines follow from the stored severity and need no rule of their own.
void CheckReport::Report(Severity severity, size_t record, size_t column, std::string message) {
    if (strict_)
        severity = Severity::Error;
    problems_.push_back({record, column, severity, std::move(message)});
}

size_t CheckReport::Count(Severity severity) const {
    return static_cast<size_t>(std::count_if(problems_.begin(), problems_.end(),
                                             [&](const FileProblem& p) { return p.severity == severity; }));
}

// Gives each finding as record, column, severity and message, such as "5:7: warning: ...". The
// file's name is left to the caller.
std::vector<std::string> CheckReport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(problems_.size());
    for (const FileProblem& problem : problems_)
        lines.push_back(std::to_string(problem.record) + ":" + std::to_string(problem.column) + ": " +
                        (problem.severity == Severity::Error ? "error: " : "warning: ") + problem.message);
    return lines;
}

// Findings are not made in the order of their position. The character check can report column 90
// before the order check reports column 1, and unbalanced payments are reported at a record read
// earlier.
void CheckReport::SortProblems() {
    // A stable sort keeps findings at the same record and column in the order they were made.
    std::stable_sort(problems_.begin(), problems_.end(), [](const FileProblem& a, const FileProblem& b) {
        return a.record != b.record ? a.record < b.record : a.column < b.column;
    });
}

// The text need only live for the duration of this call: the checker with its views is gone when
// it returns, and the report owns its strings.
CheckReport CheckPaymentFile(std::string_view text, bool strict, const DataRecordCheck& furtherCheck) {
    CheckReport report(strict);
    FileChecker(report, furtherCheck).Check(text);
    report.SortProblems();
    return report;
}

// Writes the findings first, then the summary, the contras and the counts. Each line begins with
// the file's name, so output for several files can be told apart.
std::string CheckReportText(const CheckReport& report, const std::string& file) {
    std::string text;
    for (const std::string& line : report.Lines())
        text += file + ":" + line + "\n";
    const FileSummary& summary = report.summary;
    // A value the file did not supply is shown as "none", so the line keeps the same form for a
    // damaged file.
    text += file + ": processing date " + summary.processingDate.value_or("none") + ", Service User Number " +
            (summary.serviceUserNumber.empty() ? std::string("none") : summary.serviceUserNumber) +
            ", serial " + (summary.serial.empty() ? std::string("none") : summary.serial) + "\n";
    text += file + ": " + std::to_string(summary.payments) +
            (summary.payments == 1 ? " payment" : " payments") + ", total " + Pounds(summary.totalPence) +
            "\n";
    if (summary.contras.empty())
        text += file + ": no contra\n";
    for (const ContraSummary& contra : summary.contras) {
        text += file + ": contra (record " + std::to_string(contra.record) + ", code " +
                contra.transactionCode + ") " + contra.sortCode + " " + contra.accountNumber + " " +
                contra.accountName + ", " + Pounds(contra.amountPence) + "\n";
    }
    const size_t errors = report.Count(Severity::Error), warnings = report.Count(Severity::Warning);
    text += file + ": " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
            std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
            (report.Strict() ? " (--strict: warnings count as errors)" : "") + "\n";
    return text;
}

// Builds one JSON object on a single line. A missing processing date is null, while a missing
// serial or Service User Number is an empty string. Amounts are whole pence, not the pounds of the
// text report.
std::string CheckReportJson(const CheckReport& report, const std::string& file) {
    std::string json = "{\"file\":" + JsonString(file) + ",\"problems\":[";
    bool first = true;
    for (const FileProblem& problem : report.Problems()) {
        if (!first)
            json += ',';
        first = false;
        AppendJsonProblem(json, problem);
    }
    const FileSummary& summary = report.summary;
    json += "],\"summary\":{\"processing_date\":" +
            (summary.processingDate ? JsonString(*summary.processingDate) : std::string("null")) +
            ",\"service_user_number\":" + JsonString(summary.serviceUserNumber) +
            ",\"serial\":" + JsonString(summary.serial) +
            ",\"payments\":" + std::to_string(summary.payments) +
            ",\"total_pence\":" + std::to_string(summary.totalPence) + ",\"contras\":[";
    // Reused for the second array, so it must be set again or the first contra would be preceded
    // by a comma.
    first = true;
    for (const ContraSummary& contra : summary.contras) {
        if (!first)
            json += ',';
        first = false;
        json += "{\"record\":" + std::to_string(contra.record) +
                ",\"transaction_code\":" + JsonString(contra.transactionCode) +
                ",\"sort_code\":" + JsonString(contra.sortCode) +
                ",\"account_number\":" + JsonString(contra.accountNumber) +
                ",\"account_name\":" + JsonString(contra.accountName) +
                ",\"amount_pence\":" + std::to_string(contra.amountPence) + "}";
    }
    json += "]},\"errors\":" + std::to_string(report.Count(Severity::Error)) +
            ",\"warnings\":" + std::to_string(report.Count(Severity::Warning)) +
            ",\"strict\":" + (report.Strict() ? "true" : "false") +
            ",\"passed\":" + (report.Passed() ? "true" : "false") + "}\n";
    return json;
}

// Gives 0 when the report passes and 1 when it does not. The report is written in both cases.
int RunCheck(const std::string& file, bool json, bool strict, std::FILE* out, const DataRecordCheck& furtherCheck) {
    // A local that lives to the end of the function, because the checker works on views into it.
    const std::string text = ReadWholeFile(file, kMaxCheckedFileBytes);
    const CheckReport report = CheckPaymentFile(text, strict, furtherCheck);
    const std::string shown = json ? CheckReportJson(report, file) : CheckReportText(report, file);
    // Written by length and not as a format string, so a percent sign in a file name or message is
    // printed as it stands.
    std::fwrite(shown.data(), 1, shown.size(), out);
    return report.Passed() ? 0 : 1;
}

std::string JsonString(std::string_view text) {
    std::string json = "\"";
    for (char c : text) {
        auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            json += '\\';
            json += c;
        } else if (u < 0x20 || u == 0x7F) {
            char escaped[8];
            // Needs seven of the eight bytes: six characters and the terminator.
            std::snprintf(escaped, sizeof escaped, "\\u%04x", u);
            json += escaped;
        } else {
            json += c;
        }
    }
    return json + "\"";
}

} // namespace dorvnet
