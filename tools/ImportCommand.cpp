#include "ImportCommand.h"

#include <TarqDORVNet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "CommandSupport.h"
#include "HostSetup.h"
#include "JsonOutput.h"
#include "PaymentFileCheck.h"
#include "calendar/Calendar.h"
#include "hostobjects/BankAccount.h"
#include "hostobjects/Configuration.h"
#include "hostobjects/StatementFileDialog.h"
#include "hostobjects/Statement.h"
#include "support/ComPtr.h"

namespace dorvnet {

namespace {

// The shortest text that reads back as the same double.
std::string ShortestText(double value) {
    char text[64];
    auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("nan");
}

std::string CsvField(const std::string& text) {
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text) {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

// A message box's text (8-bit text in the ANSI code page) as UTF-8.
std::string AnsiToUtf8(const std::string& text) {
    if (text.empty())
        return {};
    const int units = MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    if (units <= 0)
        return {};
    std::vector<OLECHAR> wide(static_cast<size_t>(units) + 1, 0);
    MultiByteToWideChar(CP_ACP, 0, text.data(), static_cast<int>(text.size()), wide.data(), units);
    return ToUtf8(wide.data());
}

// The lines that the import's message lists as not imported ("line N: reason"), and how many
// there were in all; false for any other message (a file refused).
struct LinesNotRead {
    std::vector<std::pair<long, std::string>> listed;
    long count = 0;
};
bool ReadNotImported(const std::string& text, LinesNotRead& lines) {
    const size_t firstEnd = text.find("\r\n");
    const std::string first = text.substr(0, firstEnd);
    if (first.find(" of the statement could not be read") == std::string::npos)
        return false;
    lines.count += std::strtol(first.c_str(), nullptr, 10);
    for (size_t at = firstEnd; at != std::string::npos;) {
        const size_t start = at + 2;
        at = text.find("\r\n", start);
        const std::string entry = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
        char* end = nullptr;
        if (entry.rfind("line ", 0) == 0) {
            const long number = std::strtol(entry.c_str() + 5, &end, 10);
            if (end != nullptr && end[0] == ':' && end[1] == ' ')
                lines.listed.emplace_back(number, end + 2);
        }
    }
    return true;
}

} // namespace

int Import(const ComponentModule& module, CommandLine& line) {
    std::string statementFile = line.Positional("STATEMENT.csv");
    line.Finish();
    if (!line.Has("--account"))
        throw UsageError("import needs --account SORTCODE:ACCOUNTNO, the account being reconciled");
    auto [sortCode, accountNumber] = ParseAccount(line.Option("--account"));
    bool json = line.Flag("--json");
    ExpectReadableFile(statementFile); // an unreadable file is a usage error, before the host is set up

    // A target that hands each posting on as it comes: nothing grows with the lines.
    hostobjects::ConfigurationRegistration* configuration = nullptr;
    Check(hostobjects::RegisterConfiguration(&configuration), "registering the configuration service");
    int status = 0;
    {
        hostobjects::StatementFileDialogRegistration dialog;
        Check(dialog.Status(), "registering the statement file dialog");
        dialog.Script().fileName = FromUtf8(statementFile);
        ComPtr<hostobjects::BankAccount> account(
            new hostobjects::BankAccount(nullptr, FromUtf8(sortCode), FromUtf8(accountNumber)));
        ComPtr<hostobjects::BankStatement> target(new hostobjects::BankStatement());

        // What comes before the first posting: the file checks the dialog made (CSV), or the start of
        // the document (JSON); written at the first posting, or at the end when there is none.
        bool begun = false;
        auto begin = [&] {
            if (begun)
                return;
            begun = true;
            if (json) {
                std::fputs("{\"postings\":[", stdout);
                return;
            }
            for (const auto& check : dialog.Script().fileChecks)
                std::printf("file-check=%ld description=%s\n", static_cast<long>(check.result),
                            check.description.c_str());
            std::printf("id,date,is_credit,amount,reference,description\n");
        };
        size_t postings = 0;
        target->SetPostingSink([&](const hostobjects::PostedTransaction& posted) {
            begin();
            std::string date;
            if (posted.date && *posted.date != 0) {
                auto day = CivilDayOf(*posted.date);
                date = day ? FormatDay(*day) : std::string();
            }
            std::string reference = posted.reference ? ToUtf8(posted.reference->c_str()) : std::string();
            std::string description = posted.description ? ToUtf8(posted.description->c_str()) : std::string();
            double amount = posted.amount.value_or(0.0);
            long id = static_cast<long>(posted.id.value_or(0));
            long isCredit = static_cast<long>(posted.isCredit.value_or(0));
            if (json) {
                JsonDocument posting;
                posting["id"] = id;
                posting["date"] = date;
                posting["is_credit"] = isCredit;
                posting["amount"] = std::isfinite(amount) ? JsonDocument(amount) : JsonDocument(nullptr);
                posting["reference"] = reference;
                posting["description"] = description;
                std::string text = JsonLine(posting);
                text.pop_back(); // the line feed: the document is one line
                std::printf("%s%s", postings > 0 ? "," : "", text.c_str());
            } else {
                std::printf("%ld,%s,%ld,%s,%s,%s\n", id, date.c_str(), isCredit, ShortestText(amount).c_str(),
                            CsvField(reference).c_str(), CsvField(description).c_str());
            }
            ++postings;
        });

        auto service = OpenService<ITarqBankStatementService>(module, OLESTR("Bank Reconciliation Service"));
        PrepareImportAnswers();
        HRESULT result = service->ImportStatement(account.Get(), target.Get());
        // The import shows a message only for a file it refused or for lines it could not read.
        const std::vector<ShownMessage> messages = MessagesShown();
        for (const ShownMessage& message : messages)
            std::fprintf(stderr, "[%s] %s\n", message.caption.c_str(), message.text.c_str());
        ResetHostSetup();
        LONG serviceStatus = 0;
        Check(service->get_Status(&serviceStatus), "ITarqBankService::get_Status");
        if (FAILED(result))
            throw HostError("ImportStatement failed with " + Hex(result));
        begin();
        const bool allRead = messages.empty();
        if (json) {
            LinesNotRead notRead;
            JsonDocument rest;
            rest["unread"] = JsonDocument::array();
            for (const ShownMessage& message : messages)
                ReadNotImported(message.text, notRead);
            for (const auto& [number, reason] : notRead.listed)
                rest["unread"].push_back({{"line", number}, {"reason", AnsiToUtf8(reason)}});
            rest["unread_count"] = notRead.count;
            rest["all_read"] = allRead;
            rest["messages"] = JsonDocument::array();
            for (const ShownMessage& message : messages)
                rest["messages"].push_back(AnsiToUtf8(message.text));
            rest["file_checks"] = JsonDocument::array();
            for (const auto& check : dialog.Script().fileChecks)
                rest["file_checks"].push_back({{"result", check.result}, {"description", check.description}});
            rest["status"] = static_cast<long>(serviceStatus);
            rest["result"] = static_cast<long>(result);
            // The members after the postings, appended to the document begun before them.
            std::printf("],%s", JsonLine(rest).substr(1).c_str());
        } else {
            std::printf("status=%ld result=%ld\n", static_cast<long>(serviceStatus), static_cast<long>(result));
        }
        // 0 only when the file was read and every line of it: a refused file or a line not read is 1.
        status = allRead ? static_cast<int>(serviceStatus) : 1;
    }
    hostobjects::RevokeConfiguration();
    return status;
}

} // namespace dorvnet
