// dorvnet: a small command-line host for the DORV Net bank component.
//
// It loads the component module, takes the bank from DllGetClassObject and runs the component's jobs
// on files, answering the dialogs from its options. Exit status: 0 on success; for export and import
// the service's status value; 64 for usage errors and unreadable input; 70 when the component or the
// host machinery fails.
#include <TarqDORVNet.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "BatchCsv.h"
#include "ComponentModule.h"
#include "CommandLine.h"
#include "batchdialog/Calendar.h"
#include "component/ComPtr.h"

namespace dorvnet {

namespace {

constexpr int kExitUsage = 64;
constexpr int kExitFailure = 70;

const char* const kUsage =
    "usage: dorvnet <command> [options]\n"
    "commands:\n"
    "  services                         the bank's name and version, its services and their status\n"
    "  status-text CODE                 the text of a payment status code\n"
    "  calendar FROM [TO]               banking days from FROM to TO (dates YYYY-MM-DD)\n"
    "common options:\n"
    "  --module PATH                    the component module (default: next to dorvnet)\n";

std::string ToUtf8(const OLECHAR* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        unsigned long code = static_cast<unsigned long>(*text) & 0xFFFF;
        if (code >= 0xD800 && code < 0xDC00 && (text[1] & 0xFC00) == 0xDC00) {
            code = 0x10000 + ((code - 0xD800) << 10) + ((static_cast<unsigned long>(text[1]) & 0xFFFF) - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr))
        throw HostError(std::string(what) + " failed with " + Hex(hr));
}

ComPtr<ITarqBank> OpenBank(const ComponentModule& module) {
    ComPtr<ITarqBank> bank;
    Check(module.Create(CLSID_Bank, __uuidof(ITarqBank), bank.PutVoid()), "creating the bank");
    return bank;
}

// The bank's service with the given name, through the collection's name lookup.
template <class Service> ComPtr<Service> OpenService(const ComponentModule& module, const OLECHAR* name) {
    ComPtr<ITarqBank> bank = OpenBank(module);
    ComPtr<ITarqBankServices> services;
    Check(bank->get_Services(services.Put()), "ITarqBank::get_Services");
    VARIANT key;
    VariantInit(&key);
    V_VT(&key) = VT_BSTR;
    V_BSTR(&key) = SysAllocString(name);
    ComPtr<ITarqBankService> service;
    HRESULT hr = services->get_Item(&key, service.Put());
    VariantClear(&key);
    Check(hr, "ITarqBankServices::get_Item");
    ComPtr<Service> typed;
    Check(service->QueryInterface(__uuidof(Service), typed.PutVoid()), "QueryInterface for the service");
    return typed;
}

int Services(const ComponentModule& module, CommandLine& line) {
    line.Finish();
    ComPtr<ITarqBank> bank = OpenBank(module);
    UniqueBstr name;
    Check(bank->get_Name(name.Put()), "ITarqBank::get_Name");
    LONG version = 0;
    Check(bank->get_Version(&version), "ITarqBank::get_Version");
    std::printf("%s (version %ld)\n", ToUtf8(name.Get()).c_str(), static_cast<long>(version));

    ComPtr<ITarqBankServices> services;
    Check(bank->get_Services(services.Put()), "ITarqBank::get_Services");
    LONG count = 0;
    Check(services->get_Count(&count), "ITarqBankServices::get_Count");
    for (LONG i = 0; i < count; ++i) {
        VARIANT key;
        VariantInit(&key);
        V_VT(&key) = VT_I4;
        V_I4(&key) = i;
        ComPtr<ITarqBankService> service;
        Check(services->get_Item(&key, service.Put()), "ITarqBankServices::get_Item");
        UniqueBstr serviceName;
        Check(service->get_Name(serviceName.Put()), "ITarqBankService::get_Name");
        LONG status = 0;
        Check(service->get_Status(&status), "ITarqBankService::get_Status");
        std::printf("%ld %s status=%ld\n", static_cast<long>(i), ToUtf8(serviceName.Get()).c_str(),
                    static_cast<long>(status));
    }
    return 0;
}

int StatusText(const ComponentModule& module, CommandLine& line) {
    LONG code = line.Integer(line.Positional("CODE"), "CODE");
    line.Finish();
    auto service = OpenService<ITarqBankPaymentService>(module, OLESTR("Bank Payment Service"));
    BSTR text = nullptr;
    Check(service->GetStatusText(code, &text), "ITarqBankPaymentService::GetStatusText");
    UniqueBstr owned(text);
    if (owned.Get())
        std::printf("%s\n", ToUtf8(owned.Get()).c_str());
    return 0;
}

std::string FormatDay(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

int Calendar(CommandLine& line) {
    auto from = line.Date(line.Positional("FROM"), "FROM");
    std::string toText = line.OptionalPositional();
    auto to = toText.empty() ? from : line.Date(toText, "TO");
    line.Finish();
    if (std::chrono::sys_days(to) < std::chrono::sys_days(from))
        throw UsageError("TO (" + toText + ") is before FROM");
    for (auto day = std::chrono::sys_days(from); day <= std::chrono::sys_days(to); day += std::chrono::days(1)) {
        std::chrono::year_month_day civil(day);
        DATE date = AutomationDateOf(civil);
        LONG days = 0;
        NonBankingReason reason = NonBankingReason::None;
        std::string text = FormatDay(civil);
        if (IsBankingDay(date, days, reason))
            text += " banking";
        else
            text += " not " + std::to_string(days) +
                    (reason == NonBankingReason::Weekend ? " Weekend" : " BankHoliday");
        auto next = CivilDayOf(GetNextLikelyBankingDay(date));
        text += " next " + (next ? FormatDay(*next) : std::string("none"));
        std::printf("%s\n", text.c_str());
    }
    return 0;
}

int Run(int argc, char** argv) {
    CommandLine line(argc, argv);
    std::string command = line.Command();
    if (command.empty() || command == "help" || command == "--help") {
        std::fputs(kUsage, stdout);
        return command.empty() ? kExitUsage : 0;
    }
    if (command == "calendar") {
        line.Accept({});
        return Calendar(line);
    }

    using Handler = std::function<int(const ComponentModule&, CommandLine&)>;
    const std::map<std::string, Handler> handlers = {
        {"services", Services},
        {"status-text", StatusText},
    };
    auto handler = handlers.find(command);
    if (handler == handlers.end())
        throw UsageError("unknown command \"" + command + "\"");
    line.Accept({"--module"});
    std::string modulePath = line.Option("--module");
    if (modulePath.empty())
        modulePath = DefaultModulePath(argv[0]);
    CoInitialize(nullptr);
    int status = 0;
    {
        ComponentModule module(modulePath);
        status = handler->second(module, line);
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
