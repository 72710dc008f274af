// `dorvnet check`'s reader: the input is a payment file. Whatever it holds, the check gives a
// report and throws nothing; the report keeps to the file: problems in the order of their places,
// each within the file's records (or one past the last, for what the file lacks), messages in
// printable ASCII; --strict turns exactly the warnings into errors; read in two blocks split where the
// input says, it gives what it gives at once; the text and JSON reports are made from it, the JSON
// one a valid document.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "FuzzSupport.h"
#include "PaymentFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t records = 0;
    for (size_t at = 0; at < text.size(); ++records) {
        const size_t newline = text.find('\n', at);
        at = newline == std::string_view::npos ? text.size() : newline + 1;
    }

    size_t furtherChecks = 0;
    const dorvnet::CheckReport report = dorvnet::CheckPaymentFile(
        text, false, [&](const dorvnet::DataRecordView& record, dorvnet::CheckReport&) {
            ++furtherChecks;
            fuzz::Check(record.record >= 1 && record.record <= records, "a further check within the records");
            fuzz::Check(record.text.size() >= 100, "a further check sees whole data records");
        });
    fuzz::Check(furtherChecks <= records, "at most one further check per record");

    size_t previousRecord = 0, previousColumn = 0;
    for (const dorvnet::FileProblem& problem : report.Problems()) {
        fuzz::Check(problem.record >= 1 && problem.record <= records + 1,
                    "a problem's record is in the file");
        fuzz::Check(problem.column >= 1, "columns count from 1");
        fuzz::Check(problem.record > previousRecord ||
                        (problem.record == previousRecord && problem.column >= previousColumn),
                    "problems in the order of their places");
        previousRecord = problem.record;
        previousColumn = problem.column;
        fuzz::Check(!problem.message.empty(), "a problem says what it is");
        for (char c : problem.message)
            fuzz::Check(c >= 0x20 && c < 0x7F, "messages in printable ASCII");
    }
    fuzz::Check(report.Passed() == (report.Count(dorvnet::Severity::Error) == 0), "passed when no error");
    fuzz::Check(!text.empty() || !report.Passed(), "an empty file fails");

    const dorvnet::CheckReport strict = dorvnet::CheckPaymentFile(text, true);
    fuzz::Check(strict.Count(dorvnet::Severity::Warning) == 0, "--strict leaves no warning");
    fuzz::Check(strict.Count(dorvnet::Severity::Error) ==
                    report.Count(dorvnet::Severity::Error) + report.Count(dorvnet::Severity::Warning),
                "--strict counts exactly the warnings as errors");

    dorvnet::CheckReport split;
    {
        dorvnet::PaymentFileChecker checker(split, {});
        const size_t at = text.empty() ? 0 : static_cast<unsigned char>(text[0]) * text.size() / 256;
        checker.Feed(text.substr(0, at));
        checker.Feed(text.substr(at));
        checker.Finish();
    }
    fuzz::Check(split.Lines() == report.Lines(), "read in two blocks as at once");

    const std::string json = dorvnet::CheckReportJson(report, "PAY.TXT");
    fuzz::Check(json.starts_with("{\"file\":\"PAY.TXT\"") && json.ends_with("}\n"), "one JSON document");
    fuzz::Check(nlohmann::json::accept(json), "a valid JSON document");
    const std::string shown = dorvnet::CheckReportText(report, "PAY.TXT");
    fuzz::Check(shown.starts_with("PAY.TXT"), "the text report names the file");
    return 0;
}
