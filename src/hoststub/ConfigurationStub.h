// Stand-in for the host's banking configuration service (ITarqBankConfiguration), reached by class
// identifier exactly as the host's own service is.
//
// A test registers the stand-in's class for CLSID_BankConfiguration with a ConfigurationRegistration
// (CoRegisterClassObject on every target; revoked when the registration ends) and sets in its
// settings what the host's configuration holds. Every service the component creates answers from
// those settings and takes the failures planned on the registration.
//
// Log entries, with the bank name buffer's text and how far the stand-in found it zero-filled (it
// reads the buffer to the size the host's operation is documented with: 1024 bytes for
// ConfigureBank, 100 for the others):
//   Configuration.Run()                                       (OleRun, through IRunnableObject)
//   Configuration.ConfigureBank("DORV Net" zero-filled to 1024, 3)
//   Configuration.GetStatementFileSettings("DORV Net" zero-filled to 100)
//   Configuration.GetPaymentFileSettings("DORV Net" zero-filled to 100)
// A name buffer with a non-zero byte after its text is logged as, for example,
// "DORV Net" not zero-filled at 57.
#pragma once

#include <TarqEBanking.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "hoststub/StubClassRegistration.h"
#include "hoststub/StubObject.h"

namespace hoststub {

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

class ConfigurationStub : public StubObject<ConfigurationStub, ITarqBankConfiguration, IRunnableObject> {
public:
    static constexpr const char* kName = "Configuration";

    ConfigurationStub(std::shared_ptr<CallLog> log, std::shared_ptr<const ConfigurationSettings> settings)
        : StubObject(std::move(log)), settings_(std::move(settings)) {}

    // ITarqBankConfiguration
    HRESULT STDMETHODCALLTYPE ConfigureBank(LPSTR bankName, LONG mode) override;
    HRESULT STDMETHODCALLTYPE GetStatementFileSettings(LPSTR bankName,
                                                       StatementFileSettings* settings) override;
    HRESULT STDMETHODCALLTYPE GetPaymentFileSettings(LPSTR bankName, LPSTR defaultFileName, LPSTR extension,
                                                     LPSTR defaultDirectory) override;

    // IRunnableObject: only Run is logged; the service counts as running from its creation.
    HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID clsid) override;
    HRESULT STDMETHODCALLTYPE Run(LPBINDCTX context) override;
    BOOL STDMETHODCALLTYPE IsRunning() override { return TRUE; }
    HRESULT STDMETHODCALLTYPE LockRunning(BOOL, BOOL) override { return S_OK; }
    HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL) override { return S_OK; }

private:
    std::shared_ptr<const ConfigurationSettings> settings_;
};

// The log's text for a bank name buffer read to `size` bytes.
std::string BankNameText(const char* bankName, size_t size);

// Registers the stand-in's class for CLSID_BankConfiguration for the life of the object. Failures
// planned here (Fail("GetPaymentFileSettings", ...)) apply to every service the class makes from
// then on. Needs COM initialised on the thread.
class ConfigurationRegistration : public StubClassRegistration<ConfigurationStub, ConfigurationSettings> {
public:
    explicit ConfigurationRegistration(std::shared_ptr<CallLog> log = nullptr);

    // Read by every service when it answers a call.
    ConfigurationSettings& Settings() { return SharedSettings(); }
    // How many services the class has made.
    LONG ServicesMade() const { return ObjectsMade(); }
};

// The same registration for callers that cannot keep an object alive (the command-line host): one
// registration per process at a time. RegisterConfigurationStub gives CoRegisterClassObject's
// status and the registration whose settings to fill; RevokeConfigurationStub ends it.
HRESULT RegisterConfigurationStub(ConfigurationRegistration** registration = nullptr);
void RevokeConfigurationStub();

} // namespace hoststub
