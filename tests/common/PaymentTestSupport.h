// Helpers shared by the payment record suites: a real file to write records into and read back, and
// stand-in payment items that are released and checked for leaks.
#pragma once

#include "hoststub/HostStubs.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <limits>
#include <string>
#include <vector>

namespace paymenttest {

using hoststub::Wide;

// The ends of the signed 32-bit range (LONG_MAX is the C long's, 64-bit on linux).
constexpr LONG kLongMax = std::numeric_limits<LONG>::max();
constexpr LONG kLongMin = std::numeric_limits<LONG>::min();

// A temporary file opened in binary mode, as the export opens the payment file, so that every byte
// written can be compared.
class CapturedFile {
public:
    CapturedFile() : file_(std::tmpfile()) {}
    ~CapturedFile() {
        if (file_) {
            std::fclose(file_);
        }
    }
    CapturedFile(const CapturedFile&) = delete;
    CapturedFile& operator=(const CapturedFile&) = delete;

    FILE* Get() const { return file_; }

    // Everything written so far.
    std::string Contents() const {
        std::string contents;
        if (!file_) {
            return contents;
        }
        std::fflush(file_);
        std::rewind(file_);
        char block[512];
        for (size_t got; (got = std::fread(block, 1, sizeof block, file_)) > 0;) {
            contents.append(block, got);
        }
        std::fseek(file_, 0, SEEK_END);
        return contents;
    }

private:
    FILE* file_;
};

// One payment that passes every check.
inline hostobjects::PaymentItemValues GoodPayment(double amount, const char* payee = "A N OTHER") {
    hostobjects::PaymentItemValues values;
    values.amount = amount;
    values.payerSortCode = Wide("20-29-59");
    values.payerAccountNumber = Wide("63748472");
    values.payerAccountName = Wide("ACME LTD");
    values.payeeSortCode = Wide("08-99-99");
    values.payeeAccountNumber = Wide("66374958");
    values.payeeAccountName = Wide(payee);
    values.payeeBacsReference = Wide("INV-0042");
    return values;
}

// Owns the one reference a stand-in item is created with.
template <class Stub> class HeldItem {
public:
    explicit HeldItem(Stub* item) : item_(item) {}
    ~HeldItem() { item_->Release(); }
    HeldItem(const HeldItem&) = delete;
    HeldItem& operator=(const HeldItem&) = delete;
    Stub* operator->() const { return item_; }
    Stub* Get() const { return item_; }
    IPaymentItem* Item() const { return item_; }

private:
    Stub* item_;
};

// The characters of one field: positions count from 1, as in the record layouts.
inline std::string FieldOf(const std::string& record, int start, int width) {
    if (record.size() < static_cast<size_t>(start - 1 + width)) {
        return "<record too short>";
    }
    return record.substr(static_cast<size_t>(start - 1), static_cast<size_t>(width));
}

// Splits the written bytes into records, checking that each has `length` characters followed by
// CR LF and that no CR or LF occurs inside one.
inline ::testing::AssertionResult SplitRecords(const std::string& contents, size_t length,
                                               std::vector<std::string>& records) {
    records.clear();
    size_t at = 0;
    while (at < contents.size()) {
        if (contents.size() - at < length + 2) {
            return ::testing::AssertionFailure()
                   << "a short record at byte " << at << ": \"" << contents.substr(at) << "\"";
        }
        const std::string record = contents.substr(at, length);
        if (record.find_first_of("\r\n") != std::string::npos) {
            return ::testing::AssertionFailure() << "a line break inside the record \"" << record << "\"";
        }
        if (contents.compare(at + length, 2, "\r\n") != 0) {
            return ::testing::AssertionFailure() << "no CR LF after " << length << " characters: \""
                                                 << contents.substr(at, length + 2) << "\"";
        }
        records.push_back(record);
        at += length + 2;
    }
    return ::testing::AssertionSuccess();
}

} // namespace paymenttest
