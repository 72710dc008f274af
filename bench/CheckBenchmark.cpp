// How fast `dorvnet check` reads a payment file, next to the floor of any reader: the file's bytes
// read into memory and every line end found.
//
// The component's case does what `dorvnet check FILE` does before it prints: the file read whole
// (ReadWholeFile) and checked (CheckPaymentFile). The file is a sound one of N records in all (the
// labels, N - 8 payments and the contra), on a memory file system where there is one; each run
// checks that the report finds no problem and counts every payment.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "BenchSupport.h"
#include "PaymentFileCheck.h"

namespace bench {

namespace {

const std::vector<long long> kRecordCounts = {10000, 100000, 1000000};

// A sound payment file of `records` records in all, processing date Tuesday 6 April 2021.
std::string PaymentFile(int records) {
    const int payments = records - 8;
    std::string text;
    text.reserve(static_cast<size_t>(records) * 108);
    auto record = [&](const std::string& line) { text += line + "\r\n"; };
    record("VOL1000001                               123456                                1");
    record("HDR1A123456S  112345600000100010001       21091 21097 000000                    ");
    record("HDR2F0200000100                                   00                            ");
    record("UHL1 21096999999    000000001 DAILY  001                                        ");
    long long total = 0;
    char line[128];
    for (int i = 0; i < payments; ++i) {
        const int pence = 100 + i % 99991;
        total += pence;
        std::snprintf(line, sizeof line,
                      "%02d%02d%02d%08d099401234123456780000%011dACME LTD          INV%07d        SUPPLIER "
                      "%06d    21096",
                      10 + i % 80, i % 100, (i / 100) % 100, static_cast<int>((i * 7919LL) % 100000000),
                      pence, i % 10000000, i % 1000000);
        record(line);
    }
    std::snprintf(line, sizeof line,
                  "4012341234567801740123412345678    %011lldMAY SUPPLIERS     CONTRA            ACME LTD    "
                  "       21096",
                  total);
    record(line);
    record("EOF1A123456S  112345600000100010001       21091 21097 000000                    ");
    record("EOF2F0200000100                                   00                            ");
    std::snprintf(line, sizeof line, "UTL1%013lld%013lld%07d%07d                                    ", total,
                  total, 1, payments);
    record(line);
    return text;
}

struct CheckFile {
    std::string path;
    size_t payments = 0;
};

std::map<int, CheckFile>& Files() {
    static std::map<int, CheckFile> files;
    return files;
}

const CheckFile& FileOf(int records) {
    CheckFile& file = Files()[records];
    if (file.path.empty()) {
        file.path = (WorkFolder() / ("payments-" + std::to_string(records) + ".txt")).string();
        std::ofstream(file.path, std::ios::binary | std::ios::trunc) << PaymentFile(records);
        file.payments = static_cast<size_t>(records - 8);
    }
    return file;
}

void CheckPayments(CaseState& state) {
    const CheckFile& file = FileOf(static_cast<int>(state.Size()));
    TimeCase(
        state, [] {},
        [&] {
            const std::string text = dorvnet::ReadWholeFile(file.path, UINT64_MAX);
            return dorvnet::CheckPaymentFile(text);
        },
        [&](const dorvnet::CheckReport& report) {
            if (!report.Problems().empty())
                return "the check found a problem: " + report.Problems().front().message;
            if (report.summary.payments != file.payments)
                return std::string("the check did not count every payment");
            return std::string();
        });
}

// The file read whole in the same way, and its line ends counted.
void CheckFloor(CaseState& state) {
    const CheckFile& file = FileOf(static_cast<int>(state.Size()));
    TimeCase(
        state, [] {},
        [&] {
            const std::string text = dorvnet::ReadWholeFile(file.path, UINT64_MAX);
            size_t lines = 0;
            for (const char *at = text.data(), *end = text.data() + text.size();
                 (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<size_t>(end - at)))) !=
                 nullptr;
                 ++at)
                ++lines;
            return lines;
        },
        [&](size_t lines) {
            return lines == file.payments + 8 ? std::string() : std::string("the floor missed line ends");
        });
}

} // namespace

void RegisterCheckCases() {
    RegisterCase("Check", CheckPayments, kRecordCounts);
    RegisterCase("CheckFloor", CheckFloor, kRecordCounts);
    AddComparison({"dorvnet check of a payment file of N records (read whole and checked) against its floor",
                   "Check", "CheckFloor", "records", ""});
}

void TearDownCheckCases() {
    for (const auto& [records, file] : Files())
        std::remove(file.path.c_str());
    Files().clear();
}

} // namespace bench
