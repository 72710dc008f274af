#include "hostcall/Configuration.h"

#include <cstring>

#include "hostcall/ErrorConvention.h"

namespace {

constexpr char kBankName[] = "DORV Net";

// The host's service may be served in-process, by a local server or by a remote one.
constexpr DWORD kAnyServer = CLSCTX_INPROC_SERVER | CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER;

// The bank's name followed by zero bytes to the end of a buffer of `Size` bytes.
template <size_t Size> struct BankNameBuffer {
    static_assert(Size > sizeof kBankName);
    BankNameBuffer() { std::memcpy(text, kBankName, sizeof kBankName); }
    char text[Size] = {};
};

// An out-buffer for a host text of `Size` documented bytes, with one byte more for a host that puts
// its terminator just past a full buffer.
template <size_t Size> struct HostTextBuffer {
    // The text the host wrote, cut to Size - 1 characters whatever it did.
    CString Text() {
        text[Size - 1] = '\0';
        text[Size] = '\0';
        return CString(text);
    }
    char text[Size + 1] = {};
};

} // namespace

ComPtr<ITarqBankConfiguration> CreateBankConfiguration() {
    ComPtr<IUnknown> created;
    CoCreateInstance(CLSID_BankConfiguration, nullptr, kAnyServer, IID_IUnknown, created.PutVoid());
    if (!created)
        return nullptr;
    OleRun(created.Get());
    ComPtr<ITarqBankConfiguration> configuration;
    created->QueryInterface(__uuidof(ITarqBankConfiguration), configuration.PutVoid());
    return configuration;
}

void ConfigureBankInHost() {
    ComPtr<ITarqBankConfiguration> configuration = CreateBankConfiguration();
    BankNameBuffer<kConfigureBankNameSize> name;
    HostCall(configuration, [&] { return configuration->ConfigureBank(name.text, kConfigureBankMode); });
}

void GetStatementFileSettingsFromHost(StatementFileSettings& settings) {
    ComPtr<ITarqBankConfiguration> configuration = CreateBankConfiguration();
    BankNameBuffer<kSettingsBankNameSize> name;
    HostCall(configuration, [&] { return configuration->GetStatementFileSettings(name.text, &settings); });
}

PaymentFileSettings GetPaymentFileSettingsFromHost() {
    ComPtr<ITarqBankConfiguration> configuration = CreateBankConfiguration();
    BankNameBuffer<kSettingsBankNameSize> name;
    HostTextBuffer<kPaymentFileNameSize> fileName;
    HostTextBuffer<kPaymentFileExtensionSize> extension;
    HostTextBuffer<kPaymentDirectorySize> directory;
    HostCall(configuration, [&] {
        return configuration->GetPaymentFileSettings(name.text, fileName.text, extension.text,
                                                     directory.text);
    });
    return PaymentFileSettings{fileName.Text(), extension.Text(), directory.Text()};
}
