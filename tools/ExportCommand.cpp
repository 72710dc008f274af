#include "ExportCommand.h"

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
#include "hostobjects/BankAccount.h"
#include "hostobjects/Configuration.h"
#include "hostobjects/PaymentBatch.h"
#include "hostobjects/PaymentItem.h"
#include "support/ComPtr.h"

namespace dorvnet {

namespace {

std::optional<hostobjects::OleString> Wide(const std::optional<std::string>& text) {
    if (!text)
        return std::nullopt;
    return FromUtf8(*text);
}

hostobjects::PaymentItemValues ItemValues(const BatchPayment& payment) {
    hostobjects::PaymentItemValues values;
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

} // namespace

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

    hostobjects::ConfigurationRegistration* configuration = nullptr;
    Check(hostobjects::RegisterConfiguration(&configuration), "registering the configuration service");
    std::string paymentDir = line.Option("--payment-dir");
    if (paymentDir.empty())
        paymentDir = output.substr(0, output.find_last_of("/\\") + 1);
    configuration->Settings().defaultDirectory = paymentDir;
    configuration->Settings().defaultFileName =
        line.Has("--file-name") ? line.Option("--file-name") : "PAYMENTS";
    configuration->Settings().extension = extension;

    ComPtr<hostobjects::PaymentBatch> batch(new hostobjects::PaymentBatch());
    std::vector<hostobjects::PaymentItemValues*> itemValues;
    for (const BatchPayment& payment : payments) {
        if (payment.hasRti) {
            auto* item = hostobjects::PaymentItemRti::Create(ItemValues(payment));
            batch->Add(item);
            itemValues.push_back(&item->Values());
            item->Release();
        } else {
            auto* item = hostobjects::PaymentItem::Create(ItemValues(payment));
            batch->Add(item);
            itemValues.push_back(&item->Values());
            item->Release();
        }
    }
    ComPtr<hostobjects::BankAccount> bankAccount;
    if (account) {
        bankAccount = ComPtr<hostobjects::BankAccount>(
            new hostobjects::BankAccount(nullptr, FromUtf8(account->first), FromUtf8(account->second)));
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
    hostobjects::RevokeConfiguration();
    return static_cast<int>(status);
}

} // namespace dorvnet
