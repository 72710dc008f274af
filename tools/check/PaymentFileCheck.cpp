#include "PaymentFileCheck.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cerrno>
#include <cstring>
#include <memory>
#include <windows.h>

#include "BatchCsv.h"
#include "JsonOutput.h"
#include "calendar/Calendar.h"

namespace dorvnet {

namespace {

constexpr size_t kLabelLength = 80;
constexpr size_t kShortDataLength = 100;
constexpr size_t kDatedDataLength = 106;

// The largest payment file `dorvnet check` reads: some five million records. It is read in blocks,
// so that the memory it takes does not grow with the file.
constexpr uint64_t kMaxCheckedFileBytes = 512ull << 20;
constexpr size_t kReadBlockBytes = 64 * 1024;

// Of a record longer than this (no payment record is), the rest is counted but not held: its
// length is reported, and its characters are checked as far as this.
constexpr size_t kMaxHeldRecordBytes = 64 * 1024;

// Where a record stands in the file's order. After UTL1 (kStages) only the HDR1 of the volume's
// next file may come.
enum Stage { kVol1, kHdr1, kHdr2, kUhl1, kData, kEof1, kEof2, kUtl1, kStages };
constexpr const char* kStageNames[kStages] = {"VOL1",          "HDR1", "HDR2", "UHL1",
                                              "a data record", "EOF1", "EOF2", "UTL1"};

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
            if (std::memcmp(record.data(), name, 4) == 0)
                return stage;
        }
    }
    return kData;
}

// The characters BACS accepts: upper-case letters, digits, blank, full stop, ampersand, slash and
// hyphen. Lower case is folded by many submission routes, so it is only a warning.
enum CharacterClass : unsigned char { kAccepted, kLowerCase, kRefused };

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

std::string Shown(std::string_view text) {
    return '"' + Printable(text) + '"';
}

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

int64_t NumberOf(std::string_view digits) {
    int64_t value = 0;
    for (char c : digits)
        value = value * 10 + (c - '0');
    return value;
}

std::string_view TrimmedRight(std::string_view text) {
    size_t end = text.find_last_not_of(' ');
    return end == std::string_view::npos ? std::string_view() : text.substr(0, end + 1);
}

std::string Pounds(int64_t pence) {
    const bool negative = pence < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(pence) : static_cast<uint64_t>(pence);
    char text[32];
    std::snprintf(text, sizeof text, "%s%llu.%02llu", negative ? "-" : "",
                  static_cast<unsigned long long>(magnitude / 100),
                  static_cast<unsigned long long>(magnitude % 100));
    return text;
}

// A yyddd date: the year's last two digits and the day of the year, in the years 2000 to 2099 when
// nothing comes before it. A date that follows another (the expiration and processing dates follow
// the creation date) is in the first year with those digits at or after `notBefore`, so that a file
// created late in 2099 expires in 2100; as no such date lies more than a year ahead, digits that
// would give a later year name one of the century before, which the date's checks then find before
// the other.
std::optional<std::chrono::year_month_day> BacsDate(std::string_view digits,
                                                    std::optional<std::chrono::year> notBefore = std::nullopt) {
    if (digits.size() != 5 || !AllDigits(digits))
        return std::nullopt;
    const int lastDigits = static_cast<int>(NumberOf(digits.substr(0, 2)));
    int fullYear = 2000 + lastDigits;
    if (notBefore) {
        const int floor = static_cast<int>(*notBefore);
        fullYear = floor - ((floor % 100) + 100) % 100 + lastDigits;
        if (fullYear < floor)
            fullYear += 100;
        if (fullYear > floor + 1)
            fullYear -= 100;
    }
    const std::chrono::year year(fullYear);
    const int dayOfYear = static_cast<int>(NumberOf(digits.substr(2)));
    const int daysInYear = year.is_leap() ? 366 : 365;
    if (dayOfYear < 1 || dayOfYear > daysInYear)
        return std::nullopt;
    return std::chrono::year_month_day(std::chrono::sys_days(year / std::chrono::January / 1) +
                                       std::chrono::days(dayOfYear - 1));
}

// The published transaction codes: credits, debits, and the instructions that move no money.
enum class CodeKind { Credit, Debit, Instruction, Unknown };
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

} // namespace

std::string FormatDay(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

// The checker itself: records are checked as they arrive, and nothing of the file is kept but what
// later records are compared with (the volume's labels, the header labels of the file being read,
// the totals and the paying account of the payments since the last contra).
class PaymentFileChecker::Impl {
public:
    Impl(CheckReport& report, const DataRecordCheck& furtherCheck) : report_(report), furtherCheck_(furtherCheck) {}

    void Feed(std::string_view bytes) {
        size_t at = 0;
        while (at < bytes.size()) {
            const void* newline = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
            const size_t end = newline ? static_cast<size_t>(static_cast<const char*>(newline) - bytes.data())
                                       : bytes.size();
            const std::string_view piece = bytes.substr(at, end - at);
            at = newline ? end + 1 : end;
            if (!newline) {
                Hold(piece);
                continue;
            }
            if (pendingLength_ == 0) {
                // The whole record is in this block: checked where it lies.
                EndRecord(piece, piece.size(), true);
            } else {
                Hold(piece);
                EndRecord(pending_, pendingLength_, true);
                pending_.clear();
                pendingLength_ = 0;
            }
        }
    }

    void Finish() {
        if (!started_) {
            Error(1, 1, "the file is empty");
            report_.EndRecord();
            return;
        }
        if (pendingLength_ > 0) {
            EndRecord(pending_, pendingLength_, false);
            pending_.clear();
            pendingLength_ = 0;
        }
        FinishPayments(record_ + 1);
        if (expected_ != kStages) {
            std::string missing;
            for (int stage = expected_; stage < kStages; ++stage) {
                if (stage == kData && sawData_)
                    continue;
                missing += missing.empty() ? "" : ", ";
                missing += stage == kData ? "data records" : kStageNames[stage];
            }
            Error(record_ + 1, 1, "the file ends without " + missing);
        }
        report_.EndRecord();
    }

private:
    void Error(size_t record, size_t column, std::string message) {
        report_.Report(Severity::Error, record, column, std::move(message));
    }
    void Warning(size_t record, size_t column, std::string message) {
        report_.Report(Severity::Warning, record, column, std::move(message));
    }

    // Part of a record whose end is in a later block, up to kMaxHeldRecordBytes of it.
    void Hold(std::string_view piece) {
        started_ = true;
        if (pending_.size() < kMaxHeldRecordBytes)
            pending_.append(piece.substr(0, kMaxHeldRecordBytes - pending_.size()));
        pendingLength_ += piece.size();
        if (!piece.empty())
            pendingLastByte_ = piece.back();
    }

    // A record, as far as it is held, `length` bytes in all, its line feed found or not.
    void EndRecord(std::string_view held, size_t length, bool lineFeed) {
        started_ = true;
        ++record_;
        const char lastByte = held.size() == length ? (held.empty() ? '\0' : held.back()) : pendingLastByte_;
        // A carriage return ends a record only before its line feed.
        const bool carriageReturn = lineFeed && length > 0 && lastByte == '\r';
        if (carriageReturn) {
            --length;
            if (held.size() > length)
                held.remove_suffix(1);
        }
        // Read at once or in blocks, a record is held as far as the same length.
        if (held.size() > kMaxHeldRecordBytes)
            held = held.substr(0, kMaxHeldRecordBytes);
        if (!lineFeed)
            Error(record_, length + 1, "the record has no line end (CR LF)");
        else if (!carriageReturn)
            Error(record_, length + 1, "the record ends with LF alone, not CR LF");
        CheckRecord(held, length);
        report_.EndRecord();
    }

    // The field at 1-based `column` of `width`, or nothing when the record is too short for it (its
    // length is reported once, by itself).
    static std::optional<std::string_view> Field(std::string_view record, size_t column, size_t width) {
        if (record.size() < column - 1 + width)
            return std::nullopt;
        return record.substr(column - 1, width);
    }

    void ExpectDigits(std::string_view record, size_t column, size_t width, const char* what) {
        auto field = Field(record, column, width);
        if (field && !AllDigits(*field))
            Error(record_, column,
                  std::string(what) + " " + Shown(*field) + " is not " + std::to_string(width) +
                      (width == 1 ? " digit" : " digits"));
    }

    void ExpectLiteral(std::string_view record, size_t column, std::string_view literal, const char* what) {
        auto field = Field(record, column, literal.size());
        if (field && *field != literal)
            Error(record_, column, std::string(what) + " is " + Shown(*field) + ", not " + Shown(literal));
    }

    // A blank and a yyddd date at `column`: the date, or nothing after reporting what is wrong. A
    // date that follows the creation date is read from it (BacsDate).
    std::optional<std::chrono::year_month_day> ExpectDate(std::string_view record, size_t column, const char* what,
                                                          std::optional<std::chrono::year_month_day> after) {
        auto field = Field(record, column, 6);
        if (!field)
            return std::nullopt;
        // Every data record repeats the processing date: a sound field read before is known.
        if (lastDate_ && *field == lastDateField_)
            return lastDate_;
        if ((*field)[0] != ' ')
            Error(record_, column, std::string(what) + " field " + Shown(*field) + " does not begin with a blank");
        auto date = BacsDate(field->substr(1), after ? std::optional(after->year()) : std::nullopt);
        if (!date)
            Error(record_, column + 1,
                  std::string(what) + " " + Shown(field->substr(1)) + " is not a date in the form yyddd");
        else if ((*field)[0] == ' ' && after == creation_)
            lastDateField_.assign(field->data(), field->size()), lastDate_ = date;
        return date;
    }

    void CheckCharacters(std::string_view record) {
        size_t i = 0;
        while (i < record.size()) {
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
                Warning(record_, i + 1, "lower case " + Shown(run) + ": BACS accepts upper-case letters only");
            else
                Error(record_, i + 1,
                      (run.size() == 1 ? "the character " : "the characters ") + Shown(run) +
                          (run.size() == 1 ? " is" : " are") + " outside the BACS character set");
            i = end;
        }
    }

    void CheckRecord(std::string_view record, size_t length) {
        CheckCharacters(record);
        const Stage stage = StageOf(record);
        CheckOrder(stage);
        if (stage == kData) {
            CheckDataRecord(record, length);
            return;
        }
        if (length != kLabelLength)
            Error(record_, std::min(length, kLabelLength) + 1,
                  std::string(kStageNames[stage]) + " is " + std::to_string(length) +
                      " characters long; a label has 80");
        switch (stage) {
        case kVol1:
            CheckVolumeLabel(record);
            break;
        case kHdr1:
            CheckHeaderLabel1(record);
            hdr1_.assign(record.substr(0, kLabelLength));
            break;
        case kHdr2:
            ExpectLiteral(record, 5, "F", "the record format");
            ExpectDigits(record, 6, 5, "the block length");
            ExpectDigits(record, 11, 5, "the record length");
            ExpectDigits(record, 51, 2, "the buffer offset");
            hdr2_.assign(record.substr(0, kLabelLength));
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

    void CheckOrder(Stage stage) {
        if (expected_ == kStages) {
            // A volume may hold several files, each from HDR1 to UTL1: each is checked as a file.
            if (stage == kHdr1) {
                StartNextFile();
            } else {
                Error(record_, 1,
                      std::string(kStageNames[stage]) + " after UTL1, where only the HDR1 of a further file belongs");
                return;
            }
        }
        const bool inPlace = stage == expected_ || (stage == kData && expected_ == kEof1 && sawData_);
        if (!inPlace)
            Error(record_, 1, std::string(kStageNames[stage]) + " where " + kStageNames[expected_] + " belongs");
        // A record that belongs further on is taken as if what belongs before it were missing; one
        // that belongs further back (a repeat, one of two swapped) leaves the order where it was. So
        // one record out of place is reported once.
        if (!inPlace && stage < expected_)
            return;
        if (stage == kHdr1)
            ++report_.summary.files;
        if (stage == kData) {
            sawData_ = true;
            expected_ = kEof1;
        } else {
            if (stage == kEof1)
                FinishPayments(record_);
            expected_ = static_cast<Stage>(stage + 1);
        }
    }

    // Forgets what belonged to the file that UTL1 ended; the volume's labels stay.
    void StartNextFile() {
        expected_ = kHdr1;
        sawData_ = false;
        dataLength_.reset();
        hdr1_.clear();
        hdr2_.clear();
        creation_.reset();
        processingDate_.reset();
        lastDate_.reset();
        lastDateField_.clear();
        debitTotal_ = creditTotal_ = debitCount_ = creditCount_ = 0;
    }

    void CheckVolumeLabel(std::string_view record) {
        if (auto serial = Field(record, 5, 6)) {
            std::string_view text = TrimmedRight(*serial);
            bool valid = !text.empty();
            for (char c : text)
                valid = valid && ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'));
            if (!valid)
                Error(record_, 5,
                      "the serial number " + Shown(*serial) + " is not one to six letters or digits, left-justified");
            serial_ = std::string(*serial);
            report_.summary.serial = Printable(text);
        }
        if (auto sun = Field(record, 42, 6)) {
            if (!AllDigits(*sun) && !AllBlanks(*sun))
                Error(record_, 42, "the Service User Number " + Shown(*sun) + " is not six digits");
            sun_ = std::string(*sun);
            report_.summary.serviceUserNumber = Printable(TrimmedRight(*sun));
        }
        ExpectLiteral(record, 80, "1", "the label standard level");
    }

    // HDR1 and EOF1: the file identifier, the serial, the dates.
    void CheckHeaderLabel1(std::string_view record) {
        const bool header = record.substr(0, 4) == "HDR1";
        ExpectLiteral(record, 5, "A", "the first character of the file identifier");
        ExpectLiteral(record, 12, "S", "the file identifier's position 12");
        ExpectLiteral(record, 15, "1", "the file identifier's position 15");
        for (size_t column : {6, 16}) {
            auto sun = Field(record, column, 6);
            if (sun && sun_ && *sun != *sun_)
                Error(record_, column, "the Service User Number " + Shown(*sun) + " is not VOL1's " + Shown(*sun_));
        }
        auto serial = Field(record, 22, 6);
        if (serial && serial_ && *serial != *serial_)
            Error(record_, 22, "the serial number " + Shown(*serial) + " is not VOL1's " + Shown(*serial_));
        ExpectDigits(record, 28, 8, "the file section and sequence numbers");
        auto creation = ExpectDate(record, 42, "the creation date", std::nullopt);
        auto expiration = ExpectDate(record, 48, "the expiration date", creation);
        if (creation && expiration && std::chrono::sys_days(*expiration) <= std::chrono::sys_days(*creation))
            Error(record_, 49,
                  "the expiration date " + FormatDay(*expiration) + " is not after the creation date " +
                      FormatDay(*creation));
        ExpectDigits(record, 55, 6, "the block count");
        if (header)
            creation_ = creation;
    }

    // EOF1 and EOF2 repeat HDR1 and HDR2 but for their names (and EOF1's block count).
    void CompareWithHeader(std::string_view record, std::string_view header, const char* headerName) {
        if (header.empty())
            return;
        for (size_t i = 4; i < std::min(record.size(), header.size()); ++i) {
            const bool blockCount = headerName[3] == '1' && i >= 54 && i < 60;
            if (!blockCount && record[i] != header[i]) {
                Error(record_, i + 1,
                      std::string(record.substr(0, 4)) + " differs from " + headerName + " from column " +
                          std::to_string(i + 1) + ": " + Shown(record.substr(i, 1)) + " where " + headerName +
                          " has " + Shown(header.substr(i, 1)));
                return;
            }
        }
    }

    void CheckUserHeaderLabel(std::string_view record) {
        processingDate_ = ExpectDate(record, 5, "the processing date", creation_);
        if (processingDate_) {
            if (!report_.summary.processingDate)
                report_.summary.processingDate = FormatDay(*processingDate_);
            // A Saturday or Sunday is told as a weekend, also where the calendar counts it as a
            // holiday too (New Year's Day on a Saturday).
            const std::chrono::weekday weekday{std::chrono::sys_days(*processingDate_)};
            LONG days = 0;
            NonBankingReason reason = NonBankingReason::None;
            if (weekday == std::chrono::Saturday || weekday == std::chrono::Sunday)
                Error(record_, 6, "the processing date " + FormatDay(*processingDate_) +
                                      " is not a banking day (a weekend)");
            else if (!IsBankingDay(AutomationDateOf(*processingDate_), days, reason))
                Error(record_, 6, "the processing date " + FormatDay(*processingDate_) +
                                      " is not a banking day (a bank holiday)");
            if (creation_ && std::chrono::sys_days(*processingDate_) < std::chrono::sys_days(*creation_))
                Warning(record_, 6,
                        "the processing date " + FormatDay(*processingDate_) + " is before the creation date " +
                            FormatDay(*creation_));
        }
        ExpectDigits(record, 11, 6, "the receiving party identification");
        ExpectDigits(record, 21, 2, "the currency code");
        ExpectDigits(record, 23, 6, "the country code");
        ExpectDigits(record, 38, 3, "the file number");
    }

    void CheckDataRecord(std::string_view record, size_t length) {
        if (!dataLength_ && (length == kShortDataLength || length == kDatedDataLength))
            dataLength_ = length;
        if (length != kShortDataLength && length != kDatedDataLength)
            Error(record_, std::min(length, kDatedDataLength) + 1,
                  "a data record is " + std::to_string(length) +
                      " characters long; it has 100, or 106 with the processing date");
        else if (length != *dataLength_)
            Error(record_, kShortDataLength + 1,
                  "a data record is " + std::to_string(length) + " characters long, the file's first one " +
                      std::to_string(*dataLength_));
        if (length < kShortDataLength)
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

        const std::string_view amountField = record.substr(35, 11);
        std::optional<int64_t> amount;
        if (AllDigits(amountField))
            amount = NumberOf(amountField);
        else if (amountField[0] == '-' && AllDigits(amountField.substr(1)))
            Error(record_, 36, "the amount " + Shown(amountField) + " is negative");
        else
            Error(record_, 36, "the amount " + Shown(amountField) + " is not 11 digits");

        const bool contra = TrimmedRight(record.substr(64, 18)) == "CONTRA";
        if (amount && *amount == 0 && kind != CodeKind::Instruction)
            Error(record_, 36, contra ? "the contra's amount is zero" : "the amount is zero");

        if (length == kDatedDataLength) {
            if (auto date = ExpectDate(record, 101, "the processing date", creation_);
                date && processingDate_ && *date != *processingDate_)
                Warning(record_, 102,
                        "the processing date " + FormatDay(*date) + " is not UHL1's " + FormatDay(*processingDate_));
        }

        if (amount) {
            if (kind == CodeKind::Credit) {
                creditTotal_ += *amount;
                ++creditCount_;
            } else if (kind == CodeKind::Debit) {
                debitTotal_ += *amount;
                ++debitCount_;
            }
        }
        if (contra)
            CheckContra(record, code, kind, amount);
        else
            CountPayment(record, kind, amount);
        if (furtherCheck_)
            furtherCheck_(DataRecordView{record_, record, contra}, report_);
    }

    // A payment: its amount to the payments the next contra balances, and its paying account
    // (columns 18-31) against the first of them, as one contra debits one account for all.
    void CountPayment(std::string_view record, CodeKind kind, std::optional<int64_t> amount) {
        ++report_.summary.payments;
        report_.summary.totalPence += amount.value_or(0);
        ++openPayments_;
        openPaymentsPence_ += amount.value_or(0);
        if (kind == CodeKind::Credit)
            ++openCredits_;
        else if (kind == CodeKind::Debit)
            ++openDebits_;
        firstOpenPayment_ = firstOpenPayment_ ? firstOpenPayment_ : record_;
        const std::string_view originating = record.substr(17, 14);
        if (!AllDigits(originating))
            return;
        if (!openAccountRecord_) {
            openAccount_.assign(originating);
            openAccountRecord_ = record_;
        } else if (originating != openAccount_) {
            Error(record_, 18,
                  "the originating account " + AccountText(originating) + " is not " + AccountText(openAccount_) +
                      " of the payment at record " + std::to_string(openAccountRecord_) +
                      ", and one contra record balances both");
        }
    }

    // A contra: it balances the payments since the one before, debiting the account they pay from
    // (or, in a file of debits, crediting it), so it goes the other way from them.
    void CheckContra(std::string_view record, std::string_view code, CodeKind kind, std::optional<int64_t> amount) {
        ContraSummary summary;
        summary.record = record_;
        summary.sortCode = Printable(record.substr(0, 6));
        summary.accountNumber = Printable(record.substr(6, 8));
        summary.accountName = Printable(TrimmedRight(record.substr(82, 18)));
        summary.transactionCode = Printable(code);
        summary.amountPence = amount.value_or(0);
        if (openPayments_ == 0)
            Error(record_, 1, "a contra record balances no payments");
        const std::string_view account = record.substr(0, 14);
        if (openAccountRecord_ && AllDigits(account) && account != openAccount_)
            Error(record_, 1,
                  "the contra's account " + AccountText(account) + " is not " + AccountText(openAccount_) +
                      ", which the payment at record " + std::to_string(openAccountRecord_) + " pays from");
        if (kind == CodeKind::Credit && openCredits_ > 0)
            Error(record_, 16,
                  "the contra's transaction code " + Shown(code) +
                      " is a credit, as the payments it balances are: it debits no account");
        else if (kind == CodeKind::Debit && openDebits_ > 0)
            Error(record_, 16,
                  "the contra's transaction code " + Shown(code) +
                      " is a debit, as the payments it balances are: it credits no account");
        if (amount && *amount != openPaymentsPence_)
            Error(record_, 36,
                  "the contra's amount " + Pounds(*amount) + " is not the " + Pounds(openPaymentsPence_) + " of the " +
                      std::to_string(openPayments_) + " payments it balances");
        report_.summary.contras.push_back(std::move(summary));
        ClearOpenPayments();
    }

    static std::string AccountText(std::string_view digits) {
        return std::string(digits.substr(0, 6)) + " " + std::string(digits.substr(6));
    }

    void ClearOpenPayments() {
        openPayments_ = openCredits_ = openDebits_ = 0;
        openPaymentsPence_ = 0;
        firstOpenPayment_ = 0;
        openAccountRecord_ = 0;
        openAccount_.clear();
    }

    // At EOF1 (or the end of the file, past its last record): payments after the last contra balance
    // against nothing.
    void FinishPayments(size_t record) {
        if (openPayments_ > 0)
            Error(record, 1,
                  (openPayments_ == 1 ? std::string("the payment at record ")
                                      : std::to_string(openPayments_) + " payments from record ") +
                      std::to_string(firstOpenPayment_) + (openPayments_ == 1 ? " is" : " on are") +
                      " balanced by no contra record");
        ClearOpenPayments();
    }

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
                      std::string(total.what) + " " + Shown(*field) + " is not " + std::to_string(total.width) +
                          " digits");
            } else if (NumberOf(*field) != total.counted) {
                const bool pence = total.width == 13;
                Error(record_, total.column,
                      std::string(total.what) + " " + Shown(*field) + " is not the records' " +
                          (pence ? Pounds(total.counted) : std::to_string(total.counted)));
            }
        }
    }

    CheckReport& report_;
    const DataRecordCheck furtherCheck_;
    // The record being assembled from blocks: as much of it as is held, and its whole length.
    std::string pending_;
    size_t pendingLength_ = 0;
    char pendingLastByte_ = '\0';
    bool started_ = false;

    size_t record_ = 0;
    Stage expected_ = kVol1;
    bool sawData_ = false;
    std::optional<size_t> dataLength_;
    std::optional<std::string> serial_, sun_;
    std::string hdr1_, hdr2_;
    std::optional<std::chrono::year_month_day> creation_, processingDate_, lastDate_;
    std::string lastDateField_;
    int64_t debitTotal_ = 0, creditTotal_ = 0, debitCount_ = 0, creditCount_ = 0;
    size_t openPayments_ = 0, openCredits_ = 0, openDebits_ = 0, firstOpenPayment_ = 0;
    int64_t openPaymentsPence_ = 0;
    std::string openAccount_; // the paying account of the first payment since the last contra
    size_t openAccountRecord_ = 0;
};

PaymentFileChecker::PaymentFileChecker(CheckReport& report, const DataRecordCheck& furtherCheck)
    : impl_(std::make_unique<Impl>(report, furtherCheck)) {}
PaymentFileChecker::~PaymentFileChecker() = default;
void PaymentFileChecker::Feed(std::string_view bytes) {
    impl_->Feed(bytes);
}
void PaymentFileChecker::Finish() {
    impl_->Finish();
}

namespace {

JsonDocument ProblemJson(const FileProblem& problem) {
    JsonDocument json;
    json["record"] = problem.record;
    json["column"] = problem.column;
    json["severity"] = problem.severity == Severity::Error ? "error" : "warning";
    json["message"] = problem.message;
    return json;
}

JsonDocument SummaryJson(const FileSummary& summary) {
    JsonDocument json;
    json["processing_date"] = summary.processingDate ? JsonDocument(*summary.processingDate) : JsonDocument(nullptr);
    json["service_user_number"] = summary.serviceUserNumber;
    json["serial"] = summary.serial;
    json["files"] = summary.files;
    json["payments"] = summary.payments;
    json["total_pence"] = summary.totalPence;
    JsonDocument contras = JsonDocument::array();
    for (const ContraSummary& contra : summary.contras) {
        JsonDocument entry;
        entry["record"] = contra.record;
        entry["transaction_code"] = contra.transactionCode;
        entry["sort_code"] = contra.sortCode;
        entry["account_number"] = contra.accountNumber;
        entry["account_name"] = contra.accountName;
        entry["amount_pence"] = contra.amountPence;
        contras.push_back(std::move(entry));
    }
    json["contras"] = std::move(contras);
    return json;
}

// The members after the problems: the summary and the counts.
void WriteClosingMembers(const CheckReport& report, const std::function<void(const char*, JsonDocument)>& member) {
    member("summary", SummaryJson(report.summary));
    member("errors", report.Count(Severity::Error));
    member("warnings", report.Count(Severity::Warning));
    member("strict", report.Strict());
    member("passed", report.Passed());
}

std::string ProblemLine(const FileProblem& problem) {
    return std::to_string(problem.record) + ":" + std::to_string(problem.column) + ": " +
           (problem.severity == Severity::Error ? "error: " : "warning: ") + problem.message;
}

// The text report's lines after the problems.
std::string SummaryText(const CheckReport& report, const std::string& file) {
    std::string text;
    const FileSummary& summary = report.summary;
    text += file + ": processing date " + summary.processingDate.value_or("none") + ", Service User Number " +
            (summary.serviceUserNumber.empty() ? std::string("none") : summary.serviceUserNumber) + ", serial " +
            (summary.serial.empty() ? std::string("none") : summary.serial) + "\n";
    text += file + ": " + (summary.files > 1 ? std::to_string(summary.files) + " files, " : std::string()) +
            std::to_string(summary.payments) + (summary.payments == 1 ? " payment" : " payments") + ", total " +
            Pounds(summary.totalPence) + "\n";
    if (summary.contras.empty())
        text += file + ": no contra\n";
    for (const ContraSummary& contra : summary.contras) {
        text += file + ": contra (record " + std::to_string(contra.record) + ", code " + contra.transactionCode +
                ") " + contra.sortCode + " " + contra.accountNumber + " " + contra.accountName + ", " +
                Pounds(contra.amountPence) + "\n";
    }
    const size_t errors = report.Count(Severity::Error), warnings = report.Count(Severity::Warning);
    text += file + ": " + std::to_string(errors) + (errors == 1 ? " error, " : " errors, ") +
            std::to_string(warnings) + (warnings == 1 ? " warning" : " warnings") +
            (report.Strict() ? " (--strict: warnings count as errors)" : "") + "\n";
    return text;
}

void Print(std::FILE* out, const std::string& text) {
    std::fwrite(text.data(), 1, text.size(), out);
}

} // namespace

void CheckReport::Report(Severity severity, size_t record, size_t column, std::string message) {
    if (strict_)
        severity = Severity::Error;
    ++(severity == Severity::Error ? errors_ : warnings_);
    pending_.push_back({record, column, severity, std::move(message)});
}

void CheckReport::EndRecord() {
    if (pending_.empty())
        return;
    std::stable_sort(pending_.begin(), pending_.end(), [](const FileProblem& a, const FileProblem& b) {
        return a.record != b.record ? a.record < b.record : a.column < b.column;
    });
    for (FileProblem& problem : pending_) {
        if (sink_)
            sink_(problem);
        else
            problems_.push_back(std::move(problem));
    }
    pending_.clear();
}

std::vector<std::string> CheckReport::Lines() const {
    std::vector<std::string> lines;
    lines.reserve(problems_.size());
    for (const FileProblem& problem : problems_)
        lines.push_back(ProblemLine(problem));
    return lines;
}

CheckReport CheckPaymentFile(std::string_view text, bool strict, const DataRecordCheck& furtherCheck) {
    CheckReport report(strict);
    PaymentFileChecker checker(report, furtherCheck);
    checker.Feed(text);
    checker.Finish();
    return report;
}

void CheckPaymentFileAt(const std::string& path, CheckReport& report, const DataRecordCheck& furtherCheck) {
    ExpectReadableFile(path, kMaxCheckedFileBytes);
    errno = 0;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), &std::fclose);
    if (!file)
        throw InputError(path, 0, 0, std::string("cannot be opened: ") + std::strerror(errno));
    PaymentFileChecker checker(report, furtherCheck);
    std::unique_ptr<char[]> block(new char[kReadBlockBytes]);
    uint64_t read = 0;
    for (;;) {
        const size_t got = std::fread(block.get(), 1, kReadBlockBytes, file.get());
        read += got;
        // A file that grows while it is read is read as far as the size it was checked at.
        if (read > kMaxCheckedFileBytes) {
            const std::string reason = "is larger than " + std::to_string(kMaxCheckedFileBytes >> 20) +
                                       " MiB, the most dorvnet reads of it";
            throw InputError(path, 0, 0, reason);
        }
        checker.Feed(std::string_view(block.get(), got));
        if (got < kReadBlockBytes)
            break;
    }
    if (std::ferror(file.get())) {
        const std::string reason = std::string("cannot be read: ") + std::strerror(errno);
        throw InputError(path, 0, 0, reason);
    }
    checker.Finish();
}

std::string CheckReportText(const CheckReport& report, const std::string& file) {
    std::string text;
    for (const FileProblem& problem : report.Problems())
        text += file + ":" + ProblemLine(problem) + "\n";
    return text + SummaryText(report, file);
}

std::string CheckReportJson(const CheckReport& report, const std::string& file) {
    JsonDocument json;
    json["file"] = TextAsUtf8(file);
    json["problems"] = JsonDocument::array();
    for (const FileProblem& problem : report.Problems())
        json["problems"].push_back(ProblemJson(problem));
    WriteClosingMembers(report, [&](const char* key, JsonDocument value) { json[key] = std::move(value); });
    return JsonLine(json);
}

int RunCheck(const std::string& file, bool json, bool strict, std::FILE* out, const DataRecordCheck& furtherCheck) {
    const std::string shownFile = TextAsUtf8(file);
    if (!json) {
        CheckReport report(strict, [&](const FileProblem& problem) { Print(out, file + ":" + ProblemLine(problem) + "\n"); });
        CheckPaymentFileAt(file, report, furtherCheck);
        Print(out, SummaryText(report, file));
        return report.Passed() ? 0 : 1;
    }
    JsonObjectWriter writer(out);
    bool begun = false;
    CheckReport report(strict, [&](const FileProblem& problem) { writer.Element(ProblemJson(problem)); });
    try {
        ExpectReadableFile(file, kMaxCheckedFileBytes);
        writer.Member("file", shownFile);
        writer.BeginArray("problems");
        begun = true;
        CheckPaymentFileAt(file, report, furtherCheck);
    } catch (const InputError& error) {
        // One document whatever happens: the file and why it could not be read, after the problems
        // found before a read that failed.
        if (begun) {
            writer.EndArray();
            writer.Member("error", TextAsUtf8(error.what()));
            writer.End();
        } else {
            PrintCheckError(out, file, error.what());
        }
        throw;
    }
    writer.EndArray();
    WriteClosingMembers(report, [&](const char* key, JsonDocument value) { writer.Member(key, value); });
    writer.End();
    return report.Passed() ? 0 : 1;
}

void PrintCheckError(std::FILE* out, const std::string& file, const std::string& reason) {
    JsonDocument document;
    document["file"] = file.empty() ? JsonDocument(nullptr) : JsonDocument(TextAsUtf8(file));
    document["error"] = TextAsUtf8(reason);
    PrintJson(out, document);
}

std::string TextAsUtf8(std::string_view text) {
    if (ValidUtf8(text))
        return std::string(text);
    const int length = static_cast<int>(std::min<size_t>(text.size(), INT32_MAX / 4));
    const int wideLength = MultiByteToWideChar(CP_ACP, 0, text.data(), length, nullptr, 0);
    if (wideLength <= 0)
        return std::string();
    std::vector<WCHAR> wide(static_cast<size_t>(wideLength));
    MultiByteToWideChar(CP_ACP, 0, text.data(), length, wide.data(), wideLength);
    const int utf8Length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    if (utf8Length <= 0)
        return std::string();
    std::string utf8(static_cast<size_t>(utf8Length), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), utf8Length, nullptr, nullptr);
    return utf8;
}

} // namespace dorvnet
