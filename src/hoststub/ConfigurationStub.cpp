/*
 * Answers the banking configuration calls from a settings object that the registration shares with
 * the services it makes, so a changed setting shows in the next call. An operation on a bank name
 * first logs the name buffer as BankNameText describes it and takes any planned failure; the two
 * settings getters then check their pointers and write their outputs in the way HostWrites
 * selects. The functions at the end keep one registration for the whole process.
 */
#include "hoststub/ConfigurationStub.h"

#include <algorithm>
#include <cstring>

namespace hoststub {

namespace {

// Writes one text out-parameter of `room` documented bytes as the settings say.
void WriteText(char* buffer, const std::string& text, size_t room, HostWrites writes) {
    switch (writes) {
    case HostWrites::Texts: {
        // With a room of 4, a text of 6 bytes is cut to 4 and the terminator goes to buffer[4], so
        // the caller's buffer must hold room + 1 bytes.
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

std::string BankNameText(const char* bankName, size_t size) {
    if (!bankName)
        return "<null>";
    size_t length = ::strnlen(bankName, size);
    // Appended piece by piece: GCC 12 at -O3 warns falsely about the temporaries of operator+.
    std::string text(1, '"');
    text.append(bankName, length);
    text.push_back('"');
    // The scan goes on from the end of the text to the first non-zero byte. For "DORV Net" in 100
    // bytes it starts at 8; a stray byte at 57 stops it there, and a clean tail takes it to 100.
    // All `size` bytes may be read, so the buffer must really be that large.
    size_t nonZero = length;
    while (nonZero < size && bankName[nonZero] == '\0')
        ++nonZero;
    if (length == size)
        text.append(" not terminated within ");
    else if (nonZero < size)
        text.append(" not zero-filled at ");
    else
        text.append(" zero-filled to ");
    text.append(std::to_string(nonZero < size ? nonZero : size));
    return text;
}

HRESULT ConfigurationStub::ConfigureBank(LPSTR bankName, LONG mode) {
    return Enter<ITarqBankConfiguration>("ConfigureBank", BankNameText(bankName, kConfigureBankNameSize) +
                                                              ", " + std::to_string(mode));
}

HRESULT ConfigurationStub::GetStatementFileSettings(LPSTR bankName, StatementFileSettings* settings) {
    HRESULT status = Enter<ITarqBankConfiguration>("GetStatementFileSettings",
                                                   BankNameText(bankName, kSettingsBankNameSize));
    if (FAILED(status))
        return status;
    if (!settings)
        return E_POINTER;
    switch (settings_->writes) {
    case HostWrites::Texts:
        // Only the host's part is copied, so the record's other members keep the caller's values.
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

HRESULT ConfigurationStub::GetPaymentFileSettings(LPSTR bankName, LPSTR defaultFileName, LPSTR extension,
                                                  LPSTR defaultDirectory) {
    HRESULT status = Enter<ITarqBankConfiguration>("GetPaymentFileSettings",
                                                   BankNameText(bankName, kSettingsBankNameSize));
    if (FAILED(status))
        return status;
    // All three pointers are checked before the first write, so one null pointer leaves the other
    // buffers untouched.
    if (!defaultFileName || !extension || !defaultDirectory)
        return E_POINTER;
    WriteText(defaultFileName, settings_->defaultFileName, kPaymentFileNameSize, settings_->writes);
    WriteText(extension, settings_->extension, kPaymentFileExtensionSize, settings_->writes);
    WriteText(defaultDirectory, settings_->defaultDirectory, kPaymentDirectorySize, settings_->writes);
    return S_OK;
}

HRESULT ConfigurationStub::GetRunningClass(LPCLSID clsid) {
    if (!clsid)
        return E_INVALIDARG;
    *clsid = CLSID_BankConfiguration;
    return S_OK;
}

HRESULT ConfigurationStub::Run(LPBINDCTX) {
    return Enter<IRunnableObject>("Run");
}

ConfigurationRegistration::ConfigurationRegistration(std::shared_ptr<CallLog> log)
    : StubClassRegistration(CLSID_BankConfiguration, std::move(log)) {}

namespace {
// Without a call to RevokeConfigurationStub, the last registration ends only when statics are
// destroyed at process exit.
std::unique_ptr<ConfigurationRegistration>& ProcessRegistration() {
    static std::unique_ptr<ConfigurationRegistration> registration;
    return registration;
}
} // namespace

HRESULT RegisterConfigurationStub(ConfigurationRegistration** registration) {
    // The old registration has to end before the new one is made; the assignment alone would
    // construct the new one while the old was still registered for the same class. A pointer given
    // out by an earlier call is invalid from here on.
    ProcessRegistration().reset();
    ProcessRegistration() = std::make_unique<ConfigurationRegistration>();
    // Ownership stays here, and the pointer is given even when the status returned below is a
    // failure.
    if (registration)
        *registration = ProcessRegistration().get();
    return ProcessRegistration()->Status();
}

void RevokeConfigurationStub() {
    ProcessRegistration().reset();
}

} // namespace hoststub
