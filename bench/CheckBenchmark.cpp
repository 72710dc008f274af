// How fast `dorvnet check` reads a payment file, and in how much memory, next to the floor of any
// reader: the file's bytes read into memory and every line end found.
//
// The component's case does what `dorvnet check FILE` does: the file checked as it is read in
// blocks (CheckPaymentFileAt, with the modulus check of its bank details against the built-in
// tables), so that its heap stays the same whatever the file's size while the floor's grows with it. The file is a sound one of N records in all (the labels, N - 8 payments and
// the contra), its payees' details taken in turn from the valid ones of the modulus rules' published
// cases (every method, and every exception but 6), on a memory file system where there is one; each run
// checks that the report finds no problem and counts every payment.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "BenchSupport.h"
#include "ModulusRecordCheck.h"
#include "PaymentFileCheck.h"
#include "modulus/ShippedTables.h"

namespace bench {

namespace {

const std::vector<long long> kRecordCounts = {10000, 100000, 1000000};

// Sort codes and account numbers that pass the modulus check: the valid ones of the published cases
// for the payees, and 107999 88837491 for the originator.
const char* const kValidDetails[] = {
    "08999966374958", "10799988837491", "20295963748472", "87142746238510", "87242746238510",
    "87142709123496", "87142799123496", "82000073688637", "82799973988638", "82710128748352",
    "13402063849203", "11876564371389", "93861107806039", "93860042368003", "93806355065200",
    "77279899345694", "08609006774744", "30907002355688", "30907012345668", "30907012345677",
    "30907099345694", "07445612345112", "07011634012583", "07445611104102", "18000200000190",
};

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
                      "%s099107999888374910000%011dACME LTD          INV%07d        SUPPLIER "
                      "%06d    21096",
                      kValidDetails[static_cast<size_t>(i) % std::size(kValidDetails)], pence, i % 10000000,
                      i % 1000000);
        record(line);
    }
    std::snprintf(line, sizeof line,
                  "1079998883749101710799988837491    %011lldMAY SUPPLIERS     CONTRA            ACME LTD    "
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
    const dorvnet::DataRecordCheck modulusCheck = dorvnet::ModulusRecordCheck(modulus::LoadShippedTables());
    TimeCase(
        state, [] {},
        [&] {
            dorvnet::CheckReport report;
            dorvnet::CheckPaymentFileAt(file.path, report, modulusCheck);
            return report;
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
    AddComparison({"dorvnet check of a payment file of N records (checked as it is read) against its floor",
                   "Check", "CheckFloor", "records", ""});
}

void TearDownCheckCases() {
    for (const auto& [records, file] : Files())
        std::remove(file.path.c_str());
    Files().clear();
}

} // namespace bench
