#include "hostobjects/Configuration.h"

#include <algorithm>
#include <cstring>

namespace hostobjects {

namespace {

// Writes one text out-parameter of `room` documented bytes as the settings say.
void WriteText(char* buffer, const std::string& text, size_t room, HostWrites writes) {
    switch (writes) {
    case HostWrites::Texts: {
        size_t length = std::min(text.size(), room);
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        break;
    }
    case HostWrites::FullBuffersWithoutTerminator:
        std::memset(buffer, kFillByte, room);
        break;
    case HostWrites::Nothing:
        break;
    }
}

} // namespace

HRESULT Configuration::ConfigureBank(LPSTR bankName, LONG mode) {
    return EnterCall<ITarqBankConfiguration>("ConfigureBank", TextBuffer{bankName, kConfigureBankNameSize},
                                             mode);
}

HRESULT Configuration::GetStatementFileSettings(LPSTR bankName, StatementFileSettings* settings) {
    HRESULT status = EnterCall<ITarqBankConfiguration>("GetStatementFileSettings",
                                                       TextBuffer{bankName, kSettingsBankNameSize});
    if (FAILED(status))
        return status;
    if (!settings)
        return E_POINTER;
    switch (settings_->writes) {
    case HostWrites::Texts:
        std::memcpy(settings->hostSettings, settings_->statementSettings.data(),
                    sizeof settings->hostSettings);
        break;
    case HostWrites::FullBuffersWithoutTerminator:
        std::memset(static_cast<void*>(settings), kFillByte, sizeof *settings);
        break;
    case HostWrites::Nothing:
        break;
    }
    return S_OK;
}

HRESULT Configuration::GetPaymentFileSettings(LPSTR bankName, LPSTR defaultFileName, LPSTR extension,
                                              LPSTR defaultDirectory) {
    HRESULT status = EnterCall<ITarqBankConfiguration>("GetPaymentFileSettings",
                                                       TextBuffer{bankName, kSettingsBankNameSize});
    if (FAILED(status))
        return status;
    if (!defaultFileName || !extension || !defaultDirectory)
        return E_POINTER;
    WriteText(defaultFileName, settings_->defaultFileName, kPaymentFileNameSize, settings_->writes);
    WriteText(extension, settings_->extension, kPaymentFileExtensionSize, settings_->writes);
    WriteText(defaultDirectory, settings_->defaultDirectory, kPaymentDirectorySize, settings_->writes);
    return S_OK;
}

HRESULT Configuration::GetRunningClass(LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_BankConfiguration;
    return S_OK;
}

HRESULT Configuration::Run(LPBINDCTX) {
    return EnterCall<IRunnableObject>("Run");
}

ConfigurationRegistration::ConfigurationRegistration(std::unique_ptr<CallHook> hook)
    : ClassRegistration(CLSID_BankConfiguration, std::move(hook)) {}

namespace {
std::unique_ptr<ConfigurationRegistration>& ProcessRegistration() {
    static std::unique_ptr<ConfigurationRegistration> registration;
    return registration;
}
} // namespace

HRESULT RegisterConfiguration(ConfigurationRegistration** registration) {
    ProcessRegistration().reset();
    ProcessRegistration() = std::make_unique<ConfigurationRegistration>();
    if (registration)
        *registration = ProcessRegistration().get();
    return ProcessRegistration()->Status();
}

void RevokeConfiguration() {
    ProcessRegistration().reset();
}

} // namespace hostobjects
