#include "hoststub/StatementFileDialogStub.h"

#include <cstring>

#include "hoststub/StatementStubs.h"

namespace hoststub {

namespace {

std::string AnsiText(const OleString& text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    // The size counts the terminating null, so 1 means empty text and 0 a failed conversion; an
    // 8-character ASCII path gives 9 and is cut back to 8 below.
    if (size <= 1)
        return std::string();
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(size - 1));
    return ansi;
}

} // namespace

HRESULT StatementFileDialogStub::Show(StatementFileSettings* settings) {
    HRESULT status = Enter<IStatementFileDialog>("Show");
    if (FAILED(status))
        return status;
    if (!settings)
        return E_POINTER;
    // Copied before the callback runs, so the record shows the bytes as the caller passed them.
    script_->hostSettingsSeen.emplace_back(settings->hostSettings,
                                           settings->hostSettings + sizeof settings->hostSettings);
    if (script_->callFileCheck && script_->fileName && settings->fileCheck) {
        std::string path = AnsiText(*script_->fileName);
        char description[kFileCheckDescriptionSize] = {};
        std::strcpy(description, kUnsetDescription);
        LONG result = settings->fileCheck(description, path.c_str());
        // A callback that fills all 260 bytes would leave no terminator, and building the string
        // below would read past the buffer.
        description[kFileCheckDescriptionSize - 1] = '\0';
        script_->fileChecks.push_back({path, result, description});
    }
    return S_OK;
}

HRESULT StatementFileDialogStub::FileName(BSTR* path) {
    // Cleared before Enter, so a planned failure also leaves a null BSTR.
    if (path)
        *path = nullptr;
    HRESULT status = Enter<IStatementFileDialog>("FileName");
    if (FAILED(status))
        return status;
    if (!path)
        return E_POINTER;
    if (script_->fileName) {
        *path = CopyText(&*script_->fileName);
        if (!*path)
            return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT StatementFileDialogStub::Cancelled(LONG* cancelled) {
    HRESULT status = Enter<IStatementFileDialog>("Cancelled");
    if (FAILED(status))
        return status;
    if (!cancelled)
        return E_POINTER;
    *cancelled = script_->cancelled;
    return S_OK;
}

HRESULT StatementFileDialogStub::InitialDirectory(BSTR* directory) {
    if (directory)
        *directory = nullptr;
    HRESULT status = Enter<IStatementFileDialog>("InitialDirectory");
    // A planned failure takes precedence over E_NOTIMPL.
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT StatementFileDialogStub::SetInitialDirectory(BSTR directory) {
    HRESULT status = Enter<IStatementFileDialog>("SetInitialDirectory", QuotedText(directory));
    return FAILED(status) ? status : E_NOTIMPL;
}

// The class object: makes a dialog per CreateInstance, each with the registration's log, script
// and planned failures.
class StatementFileDialogRegistration::Factory : public IClassFactory {
public:
    Factory(std::shared_ptr<CallLog> log, std::shared_ptr<StatementFileDialogScript> script)
        : log_(std::move(log)), script_(std::move(script)) {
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
        auto* dialog = new StatementFileDialogStub(log_, script_);
        for (const PlannedFailure& plan : plans_)
            dialog->State().Fail(plan.operation, plan.failure, plan.fromCall, plan.count);
        dialog->AddRef();
        HRESULT status = dialog->QueryInterface(iid, out);
        dialog->Release();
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
    std::shared_ptr<StatementFileDialogScript> script_;
};

StatementFileDialogRegistration::StatementFileDialogRegistration(std::shared_ptr<CallLog> log)
    : log_(log ? std::move(log) : std::make_shared<CallLog>()),
      script_(std::make_shared<StatementFileDialogScript>()), factory_(new Factory(log_, script_)) {
    factory_->AddRef();
    status_ = CoRegisterClassObject(CLSID_StatementFileDialog, factory_, CLSCTX_INPROC_SERVER,
                                    REGCLS_MULTIPLEUSE, &cookie_);
}

StatementFileDialogRegistration::~StatementFileDialogRegistration() {
    if (SUCCEEDED(status_))
        CoRevokeClassObject(cookie_);
    factory_->Release();
}

void StatementFileDialogRegistration::Fail(const std::string& operation, Failure failure, int fromCall,
                                           int count) {
    factory_->plans_.push_back({operation, std::move(failure), fromCall, count});
}

LONG StatementFileDialogRegistration::DialogsMade() const {
    return factory_->made_;
}

} // namespace hoststub
