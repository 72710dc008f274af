// The command-line host's batch file reader: the input is a batch file. Reading either gives the
// records and payments or throws InputError naming the place of the problem; nothing else may
// escape (libFuzzer reports any other exception as a crash). What it gives keeps to the file: as
// many record lines as records, ascending, and payments with the header's columns only.
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    try {
        std::vector<int> lines;
        std::vector<std::vector<std::string>> records = dorvnet::ParseCsv(text, "batch.csv", &lines);
        fuzz::Check(lines.size() == records.size(), "one starting line per record");
        for (size_t i = 0; i < lines.size(); ++i) {
            fuzz::Check(lines[i] >= 1 && (i == 0 || lines[i] > lines[i - 1]), "records start on later lines");
            fuzz::Check(!records[i].empty(), "a record has a field");
        }
    } catch (const dorvnet::InputError& error) {
        fuzz::Check(std::string(error.what()).starts_with("batch.csv:"), "an error that names the file");
    }

    try {
        std::vector<dorvnet::BatchPayment> payments = dorvnet::ParseBatch(text, "batch.csv");
        int previousLine = 1;
        for (const dorvnet::BatchPayment& payment : payments) {
            fuzz::Check(payment.line > previousLine, "payments in the order of their lines");
            previousLine = payment.line;
            fuzz::Check(payment.hasRti || (!payment.rtiReference && !payment.usesRti),
                        "RTI values only with an RTI column");
        }
    } catch (const dorvnet::InputError& error) {
        fuzz::Check(std::string(error.what()).starts_with("batch.csv:"), "an error that names the file");
    }
    return 0;
}
