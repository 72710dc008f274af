// dorvnet: a small command-line host for the DORV Net bank component.
//
// It loads the component module, takes the bank from DllGetClassObject and runs the component's jobs
// on files, answering the dialogs from its options. Exit status: 0 on success; for export the
// service's status value; for import 0 only when every line of the file was read, else 1; 64 for a fault of dorvnet's own arguments (usage, and the files and
// folders it is given, found before the component is called); 70 when the component or the host
// machinery fails.
#include <TarqDORVNet.h>
#include <dorvnet_version.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "ComponentModule.h"
#include "CommandLine.h"
#include "HostSetup.h"
#include "JsonOutput.h"
#include "PaymentFileCheck.h"
#include "CalendarCommand.h"
#include "CommandSupport.h"
#include "ModulusCommand.h"
#include "RegistrationCommands.h"
#include "ServicesCommand.h"
#include "StatusTextCommand.h"
#include "ModulusRecordCheck.h"
#include "calendar/Calendar.h"
#include "hoststub/BankAccountStub.h"
#include "hoststub/ConfigurationStub.h"
#include "hoststub/PaymentBatchStub.h"
#include "hoststub/PaymentItemStub.h"
#include "hoststub/StatementFileDialogStub.h"
#include "hoststub/StatementStubs.h"
#include "support/ComPtr.h"

namespace dorvnet {

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitFailure = 70;

const char* const kUsage =
    "usage: dorvnet <command> [options]\n"
    "commands:\n"
    "  services                         the bank's name and version, the release's version, its\n"
    "                                   services and their status\n"
    "  status-text CODE                 the text of a payment status code\n"
    "  calendar FROM [TO]               banking days from FROM to TO (dates YYYY-MM-DD)\n"
    "  export BATCH.csv -o FILE         writes the batch as a Standard 18 payment file\n"
    "      [--account SORTCODE:ACCOUNTNO] [--serial TEXT] [--sun DIGITS] [--narrative TEXT]\n"
    "      [--date YYYY-MM-DD] [--data-dir DIR] [--payment-dir DIR] [--file-name NAME]\n"
    "      [--extension EXT] [--cancel dialog|chooser] [--no-replace] [--today YYYY-MM-DD[THH:MM:SS]]\n"
    "      [--confirm-after MS]         (the user looks at the dialog MS milliseconds first)\n"
    "      [--modulus-failures reject|write]  bank details that fail the modulus check: no file\n"
    "                                   (the default), or the file all the same\n"
    "  register [--registry FILE]       registers the component (linux: in the registry file)\n"
    "  unregister [--registry FILE]     removes the registration again\n"
    "  registry [--registry FILE]       the component's keys and values, one per line, sorted\n"
    "  import STATEMENT.csv --account SORTCODE:ACCOUNTNO [--json]\n"
    "                                   posts the account's statement lines, printing each\n"
    "  check FILE [--json] [--strict]   checks a Standard 18 payment file before it is uploaded\n"
    "                                   (exit 0: no errors, 1: errors; --strict counts warnings),\n"
    "      [--modulus-tables DIR]       its bank details by the modulus rules too (a warning)\n"
    "  modulus SORTCODE ACCOUNTNO [--json] [--modulus-tables DIR]\n"
    "                                   checks the account number against the sort code by the\n"
    "                                   published modulus rules: valid, invalid (METHOD) or not\n"
    "                                   checkable (exit 0, 1, 0); DIR holds newer tables\n"
    "  --version                        the release's version\n"
    "common options:\n"
    "  --module PATH                    the component module (default: next to dorvnet)\n";

std::pair<std::string, std::string> ParseAccount(const std::string& text);

hoststub::OleString FromUtf8(const std::string& text) {
    hoststub::OleString wide;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<OLECHAR>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<OLECHAR>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<OLECHAR>(code));
        }
    }
    return wide;
}

std::optional<hoststub::OleString> Wide(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return FromUtf8(*text);
}

hoststub::PaymentItemValues ItemValues(const BatchPayment& payment) {
    hoststub::PaymentItemValues values;
    values.amount = payment.amount.value_or(0.0);
    values.payerSortCode = Wide(payment.payerSortCode);
    values.payerAccountNumber = Wide(payment.payerAccountNumber);
    values.payerAccountName = Wide(payment.payerAccountName);
    values.payeeBacsReference = Wide(payment.payeeBacsReference);
    values.payeeSortCode = Wide(payment.payeeSortCode);
    values.payeeAccountNumber = Wide(payment.payeeAccountNumber);
    values.payeeAccountName = Wide(payment.payeeAccountName);
    values.payeeRollNumber = Wide(payment.payeeRollNumber);
    values.details = Wide(payment.details);
    values.rtiReference = Wide(payment.rtiReference);
    values.usesRti = static_cast<LONG>(payment.usesRti.value_or(0));
    return values;
}

// "--today" as a day and a time of day.
void ParseToday(const std::string& text, std::chrono::year_month_day& day, int& hour, int& minute,
                int& second) {
    day = CommandLine::Date(text.substr(0, 10), "--today");
    hour = minute = second = 0;
    if (text.size() == 10)
        return;
    auto digit = [&](size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    if (text.size() != 19 || text[10] != 'T' || !digit(11) || !digit(12) || text[13] != ':' || !digit(14) ||
        !digit(15) || text[16] != ':' || !digit(17) || !digit(18))
        throw UsageError("--today \"" + text + "\" is not of the form YYYY-MM-DD or YYYY-MM-DDTHH:MM:SS");
    hour = std::stoi(text.substr(11, 2));
    minute = std::stoi(text.substr(14, 2));
    second = std::stoi(text.substr(17, 2));
    if (hour > 23 || minute > 59 || second > 59)
        throw UsageError("--today \"" + text + "\" is not a valid time of day");
}

// The payment file `-o` names, as the chooser is to be answered: a full path, since the chooser
// takes a bare name as one in the default folder, and a name without an extension given the
// configured one (its first three characters), as the chooser would.
std::string PaymentFilePath(const std::string& option, const std::string& extension) {
    std::string path = FullPath(option);
    const std::string name = path.substr(path.find_last_of("/\\") + 1);
    if (name.find('.') == std::string::npos && !extension.empty())
        path += "." + extension.substr(0, 3);
    return path;
}

int Export(const ComponentModule& module, CommandLine& line) {
    std::string batchFile = line.Positional("BATCH.csv");
    line.Finish();
    if (line.Option("-o").empty())
        throw UsageError("export needs -o FILE, the payment file to write");
    const std::string extension = line.Has("--extension") ? line.Option("--extension") : "TXT";
    const std::string output = PaymentFilePath(line.Option("-o"), extension);

    ExportAnswers answers;
    answers.savePath = output;
    answers.replaceExisting = !line.Flag("--no-replace");
    // The dialog's fields take no more than these; the dialog would cut a longer answer unseen.
    struct FieldAnswer {
        const char* option;
        const char* field;
        size_t limit;
        std::optional<std::string>& answer;
    };
    const FieldAnswer fieldAnswers[] = {
        {"--serial", "the serial number", 6, answers.serial},
        {"--sun", "the Service User Number", 6, answers.serviceUserNumber},
        {"--narrative", "the narrative", 18, answers.narrative},
    };
    for (const FieldAnswer& field : fieldAnswers) {
        if (!line.Has(field.option))
            continue;
        const std::string value = line.Option(field.option);
        // Characters, not bytes: the arguments are UTF-8.
        const auto characters = static_cast<size_t>(std::count_if(
            value.begin(), value.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
        if (characters > field.limit)
            throw UsageError(std::string(field.option) + " \"" + value + "\" is longer than " + field.field +
                             " takes: at most " + std::to_string(field.limit) + " characters");
        field.answer = value;
    }
    if (line.Has("--confirm-after")) {
        const LONG wait = CommandLine::Integer(line.Option("--confirm-after"), "--confirm-after");
        if (wait < 0 || wait > 600000)
            throw UsageError("--confirm-after takes 0 to 600000 milliseconds");
        answers.confirmAfterMs = static_cast<unsigned>(wait);
    }
    if (line.Has("--date"))
        answers.processingDate = CommandLine::Date(line.Option("--date"), "--date");
    if (line.Has("--modulus-failures")) {
        const std::string answer = line.Option("--modulus-failures");
        if (answer == "write")
            answers.writeDespiteModulusFailures = true;
        else if (answer != "reject")
            throw UsageError("--modulus-failures takes reject or write, not \"" + answer + "\"");
    }
    if (line.Has("--cancel")) {
        std::string what = line.Option("--cancel");
        if (what == "dialog")
            answers.cancelDialog = true;
        else if (what == "chooser")
            answers.cancelChooser = true;
        else
            throw UsageError("--cancel takes dialog or chooser, not \"" + what + "\"");
    }
    std::optional<std::pair<std::string, std::string>> account;
    if (line.Has("--account"))
        account = ParseAccount(line.Option("--account"));
    std::vector<BatchPayment> payments = ParseBatch(ReadWholeFile(batchFile, kMaxBatchFileBytes), batchFile);

    std::string setupError;
    if (line.Has("--data-dir") && !SetDataFolder(line.Option("--data-dir"), &setupError))
        throw InputError("--data-dir " + line.Option("--data-dir"), 0, 0, setupError);
    if (line.Has("--today")) {
        std::chrono::year_month_day day;
        int hour, minute, second;
        ParseToday(line.Option("--today"), day, hour, minute, second);
        if (!SetToday(day, hour, minute, second))
            throw UsageError("--today sets the clock on linux only");
    }

    hoststub::ConfigurationRegistration* configuration = nullptr;
    Check(hoststub::RegisterConfigurationStub(&configuration), "registering the configuration service");
    std::string paymentDir = line.Option("--payment-dir");
    if (paymentDir.empty())
        paymentDir = output.substr(0, output.find_last_of("/\\") + 1);
    configuration->Settings().defaultDirectory = paymentDir;
    configuration->Settings().defaultFileName =
        line.Has("--file-name") ? line.Option("--file-name") : "PAYMENTS";
    configuration->Settings().extension = extension;

    auto log = std::make_shared<hoststub::CallLog>();
    ComPtr<hoststub::PaymentBatchStub> batch(new hoststub::PaymentBatchStub(log));
    std::vector<hoststub::PaymentItemValues*> itemValues;
    for (const BatchPayment& payment : payments) {
        if (payment.hasRti) {
            auto* item = hoststub::PaymentItemRtiStub::Create(ItemValues(payment), log);
            batch->Add(item);
            itemValues.push_back(&item->Values());
            item->Release();
        } else {
            auto* item = hoststub::PaymentItemStub::Create(ItemValues(payment), log);
            batch->Add(item);
            itemValues.push_back(&item->Values());
            item->Release();
        }
    }
    ComPtr<hoststub::BankAccountStub> bankAccount;
    if (account) {
        bankAccount = ComPtr<hoststub::BankAccountStub>(
            new hoststub::BankAccountStub(log, FromUtf8(account->first), FromUtf8(account->second)));
    }

    auto service = OpenService<ITarqBankPaymentService>(module, OLESTR("Bank Payment Service"));
    PrepareExportAnswers(answers);
    HRESULT result = service->ExportPayments(batch.Get(), bankAccount.Get());
    for (const ShownMessage& message : MessagesShown())
        std::fprintf(stderr, "[%s] %s\n", message.caption.c_str(), message.text.c_str());
    LONG status = 0;
    Check(service->get_Status(&status), "ITarqBankService::get_Status");
    if (FAILED(result))
        throw HostError("ExportPayments failed with " + Hex(result));
    // Only the payments the export reached have a status of its own: none after a dialog that was
    // cancelled or a batch that was too large.
    for (size_t i = 0; i < itemValues.size(); ++i) {
        if (!itemValues[i]->statusStored)
            continue;
        BSTR text = nullptr;
        service->GetStatusText(itemValues[i]->status, &text);
        UniqueBstr owned(text);
        std::printf("%zu,%ld,%s\n", i, static_cast<long>(itemValues[i]->status), ToUtf8(owned.Get()).c_str());
    }
    std::printf("status=%ld result=%ld\n", static_cast<long>(status), static_cast<long>(result));
    ResetHostSetup();
    hoststub::RevokeConfigurationStub();
    return static_cast<int>(status);
}

std::pair<std::string, std::string> ParseAccount(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError("--account \"" + text + "\" is not of the form SORTCODE:ACCOUNTNO");
    return {text.substr(0, colon), text.substr(colon + 1)};
}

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

int Import(const ComponentModule& module, CommandLine& line) {
    std::string statementFile = line.Positional("STATEMENT.csv");
    line.Finish();
    if (!line.Has("--account"))
        throw UsageError("import needs --account SORTCODE:ACCOUNTNO, the account being reconciled");
    auto [sortCode, accountNumber] = ParseAccount(line.Option("--account"));
    bool json = line.Flag("--json");
    ExpectReadableFile(statementFile); // an unreadable file is a usage error, before the host is set up

    // A quiet log and a target that hands each posting on as it comes: neither grows with the lines.
    auto log = std::make_shared<hoststub::CallLog>(hoststub::CallLog::Kind::Quiet);
    hoststub::ConfigurationRegistration* configuration = nullptr;
    Check(hoststub::RegisterConfigurationStub(&configuration), "registering the configuration service");
    int status = 0;
    {
        hoststub::StatementFileDialogRegistration dialog(log);
        Check(dialog.Status(), "registering the statement file dialog");
        dialog.Script().fileName = FromUtf8(statementFile);
        ComPtr<hoststub::BankAccountStub> account(
            new hoststub::BankAccountStub(log, FromUtf8(sortCode), FromUtf8(accountNumber)));
        ComPtr<hoststub::BankStatementStub> target(new hoststub::BankStatementStub(log));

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
        target->SetPostingSink([&](const hoststub::PostedTransaction& posted) {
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
    hoststub::RevokeConfigurationStub();
    return status;
}

int Run(int argc, char** argv) {
    CommandLine line(argc, argv);
    std::string command = line.Command();
    if (command.empty() || command == "help" || command == "--help") {
        std::fputs(kUsage, stdout);
        return command.empty() ? kExitUsage : 0;
    }
    if (command == "--version") {
        line.Accept({});
        line.Finish();
        std::printf("dorvnet %s\n", DORVNET_VERSION_TEXT);
        return 0;
    }
    if (command == "calendar") {
        line.Accept({});
        return Calendar(line);
    }
    if (command == "check") {
        line.Accept({"--modulus-tables"}, {"--json", "--strict"});
        std::string file;
        DataRecordCheck modulusCheck;
        try {
            file = line.Positional("FILE");
            line.Finish();
            modulusCheck = ModulusRecordCheck(LoadModulusTables(line));
        } catch (const std::exception& error) {
            // With --json, standard output holds a document whatever goes wrong.
            if (line.Flag("--json"))
                PrintCheckError(stdout, file, error.what());
            throw;
        }
        return RunCheck(file, line.Flag("--json"), line.Flag("--strict"), stdout, modulusCheck);
    }
    if (command == "modulus") {
        line.Accept({"--modulus-tables"}, {"--json"});
        return Modulus(line);
    }

    using Handler = std::function<int(const ComponentModule&, CommandLine&)>;
    struct Command {
        Handler handler;
        std::set<std::string> options;
        std::set<std::string> flags;
    };
    const std::map<std::string, Command> commands = {
        {"services", {Services, {}, {}}},
        {"status-text", {StatusText, {}, {}}},
        {"export",
         {Export,
          {"-o", "--account", "--serial", "--sun", "--narrative", "--date", "--data-dir", "--payment-dir",
           "--file-name", "--extension", "--cancel", "--today", "--confirm-after", "--modulus-failures"},
          {"--no-replace"}}},
        {"import", {Import, {"--account"}, {"--json"}}},
        {"register", {Register, {"--registry"}, {}}},
        {"unregister", {Unregister, {"--registry"}, {}}},
        {"registry", {Registry, {"--registry"}, {}}},
    };
    auto handler = commands.find(command);
    if (handler == commands.end())
        throw UsageError("unknown command \"" + command + "\"");
    std::set<std::string> options = handler->second.options;
    options.insert("--module");
    line.Accept(options, handler->second.flags);
    std::string modulePath = line.Option("--module");
    if (modulePath.empty())
        modulePath = DefaultModulePath(argv[0]);
    if (command == "register" || command == "unregister" || command == "registry")
        ChooseRegistry(line, command != "registry");
    CoInitialize(nullptr);
    int status = 0;
    {
        ComponentModule module(modulePath);
        status = handler->second.handler(module, line);
    }
    CoUninitialize();
    return status;
}

} // namespace

} // namespace dorvnet

int main(int argc, char** argv) {
    try {
        return dorvnet::Run(argc, argv);
    } catch (const dorvnet::UsageError& e) {
        std::fprintf(stderr, "dorvnet: %s\n%s", e.what(), dorvnet::kUsage);
        return dorvnet::kExitUsage;
    } catch (const dorvnet::InputError& e) {
        std::fprintf(stderr, "dorvnet: %s\n", e.what());
        return dorvnet::kExitUsage;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "dorvnet: %s\n", e.what());
        return dorvnet::kExitFailure;
    }
}
