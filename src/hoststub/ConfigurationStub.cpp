#include "hoststub/ConfigurationStub.h"

#include <algorithm>
#include <cstring>

namespace hoststub {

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

std::string BankNameText(const char* bankName, size_t size) {
    if (!bankName)
        return "<null>";
    size_t length = ::strnlen(bankName, size);
    // Appended piece by piece: GCC 12 at -O3 warns falsely about the temporaries of operator+.
    std::string text(1, '"');
    text.append(bankName, length);
    text.push_back('"');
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

// The class object: makes a service per CreateInstance, each with the registration's log, settings
// and planned failures.
class ConfigurationRegistration::Factory : public IClassFactory {
public:
    Factory(std::shared_ptr<CallLog> log, std::shared_ptr<const ConfigurationSettings> settings)
        : log_(std::move(log)), settings_(std::move(settings)) {
        ++LiveStubCounter();
    }
    virtual ~Factory() { --LiveStubCounter(); }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        if (FAILED(settings_->creationFailure))
            return settings_->creationFailure;
        auto* service = new ConfigurationStub(log_, settings_);
        for (const PlannedFailure& plan : plans_)
            service->State().Fail(plan.operation, plan.failure, plan.fromCall, plan.count);
        service->AddRef();
        HRESULT status = service->QueryInterface(iid, out);
        service->Release();
        if (SUCCEEDED(status))
            ++made_;
        return status;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL) override { return S_OK; }

    struct PlannedFailure {
        std::string operation;
        Failure failure;
        int fromCall;
        int count;
    };
    std::vector<PlannedFailure> plans_;
    LONG made_ = 0;

private:
    LONG refs_ = 0;
    std::shared_ptr<CallLog> log_;
    std::shared_ptr<const ConfigurationSettings> settings_;
};

ConfigurationRegistration::ConfigurationRegistration(std::shared_ptr<CallLog> log)
    : log_(log ? std::move(log) : std::make_shared<CallLog>()),
      settings_(std::make_shared<ConfigurationSettings>()), factory_(new Factory(log_, settings_)) {
    factory_->AddRef();
    status_ = CoRegisterClassObject(CLSID_BankConfiguration, factory_, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_);
}

ConfigurationRegistration::~ConfigurationRegistration() {
    if (SUCCEEDED(status_))
        CoRevokeClassObject(cookie_);
    factory_->Release();
}

void ConfigurationRegistration::Fail(const std::string& operation, Failure failure, int fromCall, int count) {
    factory_->plans_.push_back({operation, std::move(failure), fromCall, count});
}

LONG ConfigurationRegistration::ServicesMade() const {
    return factory_->made_;
}

namespace {
std::unique_ptr<ConfigurationRegistration>& ProcessRegistration() {
    static std::unique_ptr<ConfigurationRegistration> registration;
    return registration;
}
} // namespace

HRESULT RegisterConfigurationStub(ConfigurationRegistration** registration) {
    ProcessRegistration().reset();
    ProcessRegistration() = std::make_unique<ConfigurationRegistration>();
    if (registration)
        *registration = ProcessRegistration().get();
    return ProcessRegistration()->Status();
}

void RevokeConfigurationStub() {
    ProcessRegistration().reset();
}

} // namespace hoststub
