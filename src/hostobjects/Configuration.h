// The host's banking configuration service (ITarqBankConfiguration), reached by class identifier
// exactly as a host's own service is.
//
// A host registers the service's class for CLSID_BankConfiguration with a ConfigurationRegistration
// (CoRegisterClassObject on every target; revoked when the registration ends) and sets in its
// settings what the host's configuration holds. Every service the component creates answers from
// those settings.
//
// The calls, as a hook sees them, each bank name as a TextBuffer of the size the host's operation
// is documented with (1024 bytes for ConfigureBank, 100 for the others):
//   Configuration.Run()                                       (OleRun, through IRunnableObject)
//   Configuration.ConfigureBank(bank name, mode)
//   Configuration.GetStatementFileSettings(bank name)
//   Configuration.GetPaymentFileSettings(bank name)
#pragma once

#include <TarqEBanking.h>

#include <array>
#include <memory>
#include <string>

#include "hostobjects/ClassRegistration.h"
#include "hostobjects/HostObject.h"

namespace hostobjects {

// The documented sizes of the buffers the host's operations take.
inline constexpr size_t kConfigureBankNameSize = 1024;
inline constexpr size_t kSettingsBankNameSize = 100;
inline constexpr size_t kPaymentFileNameSize = 1024;
inline constexpr size_t kPaymentFileExtensionSize = 4;
inline constexpr size_t kPaymentDirectorySize = 1024;

// How the service writes its out-parameters.
enum class HostWrites {
    // Each text with its terminator. A text longer than its documented room still gets its
    // terminator, one byte past the room, as a host that overruns by its terminator would; longer
    // texts are cut there (no caller can defend itself against a host that writes further).
    Texts,
    // Every text buffer filled to its documented size with non-zero bytes and no terminator, and
    // the whole statement settings record (its callback member too) filled with kFillByte.
    FullBuffersWithoutTerminator,
    // Nothing at all: the buffers keep what the caller had in them.
    Nothing,
};

inline constexpr char kFillByte = '\x5A';

// What the host's configuration holds for the bank.
struct ConfigurationSettings {
    std::string defaultFileName;
    std::string extension;
    std::string defaultDirectory;
    // The host's part of the statement file dialog's record.
    std::array<BYTE, sizeof(StatementFileSettings::hostSettings)> statementSettings{};
    HostWrites writes = HostWrites::Texts;
    // When set, the class refuses to make services (CreateInstance fails with this status).
    HRESULT creationFailure = S_OK;
};

class Configuration : public HostObject<Configuration, ITarqBankConfiguration, IRunnableObject> {
public:
    static constexpr const char* kName = "Configuration";

    Configuration(std::unique_ptr<CallHook> hook, std::shared_ptr<const ConfigurationSettings> settings)
        : HostObject(std::move(hook)), settings_(std::move(settings)) {}

    // ITarqBankConfiguration
    HRESULT STDMETHODCALLTYPE ConfigureBank(LPSTR bankName, LONG mode) override;
    HRESULT STDMETHODCALLTYPE GetStatementFileSettings(LPSTR bankName,
                                                       StatementFileSettings* settings) override;
    HRESULT STDMETHODCALLTYPE GetPaymentFileSettings(LPSTR bankName, LPSTR defaultFileName, LPSTR extension,
                                                     LPSTR defaultDirectory) override;

    // IRunnableObject: only Run begins at the hook; the service counts as running from its creation.
    HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX context) override;
    BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

private:
    std::shared_ptr<const ConfigurationSettings> settings_;
};

// Registers the service's class for CLSID_BankConfiguration for the life of the object; every
// service the class makes gets its hook from `hook` (none without). Needs COM initialised on the
// thread.
class ConfigurationRegistration : public ClassRegistration<Configuration, ConfigurationSettings> {
public:
    explicit ConfigurationRegistration(std::unique_ptr<CallHook> hook = nullptr);

    // Read by every service when it answers a call.
    ConfigurationSettings& Settings() { return SharedSettings(); }
    // How many services the class has made.
    LONG ServicesMade() const { return ObjectsMade(); }
};

// The same registration, without a hook, for callers that cannot keep an object alive (the
// command-line host): one registration per process at a time. RegisterConfiguration gives
// CoRegisterClassObject's status and the registration whose settings to fill;
// RevokeConfiguration ends it.
HRESULT RegisterConfiguration(ConfigurationRegistration** registration = nullptr);
void RevokeConfiguration();

} // namespace hostobjects
