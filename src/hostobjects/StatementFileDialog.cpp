#include "hostobjects/StatementFileDialog.h"

#include <cstring>

namespace hostobjects {

namespace {

std::string AnsiText(const OleString& text) {
    int size = WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return std::string();
    std::string ansi(static_cast<size_t>(size), '\0');
    WideCharToMultiByte(CP_ACP, 0, text.c_str(), -1, ansi.data(), size, nullptr, nullptr);
    ansi.resize(static_cast<size_t>(size - 1));
    return ansi;
}

} // namespace

HRESULT StatementFileDialog::Show(StatementFileSettings* settings) {
    HRESULT status = EnterCall<IStatementFileDialog>("Show");
    if (FAILED(status))
        return status;
    if (!settings)
        return E_POINTER;
    script_->hostSettingsSeen.emplace_back(settings->hostSettings,
                                           settings->hostSettings + sizeof settings->hostSettings);
    if (script_->callFileCheck && script_->fileName && settings->fileCheck) {
        std::string path = AnsiText(*script_->fileName);
        char description[kFileCheckDescriptionSize] = {};
        std::strcpy(description, kUnsetDescription);
        LONG result = settings->fileCheck(description, path.c_str());
        description[kFileCheckDescriptionSize - 1] = '\0';
        script_->fileChecks.push_back({path, result, description});
    }
    return S_OK;
}

HRESULT StatementFileDialog::FileName(BSTR* path) {
    if (path)
        *path = nullptr;
    HRESULT status = EnterCall<IStatementFileDialog>("FileName");
    if (FAILED(status))
        return status;
    return HandOut(script_->fileName, path);
}

HRESULT StatementFileDialog::Cancelled(LONG* cancelled) {
    HRESULT status = EnterCall<IStatementFileDialog>("Cancelled");
    if (FAILED(status))
        return status;
    if (!cancelled)
        return E_POINTER;
    *cancelled = script_->cancelled;
    return S_OK;
}

HRESULT StatementFileDialog::InitialDirectory(BSTR* directory) {
    if (directory)
        *directory = nullptr;
    HRESULT status = EnterCall<IStatementFileDialog>("InitialDirectory");
    return FAILED(status) ? status : E_NOTIMPL;
}

HRESULT StatementFileDialog::SetInitialDirectory(BSTR directory) {
    HRESULT status =
        EnterCall<IStatementFileDialog>("SetInitialDirectory", static_cast<const OLECHAR*>(directory));
    return FAILED(status) ? status : E_NOTIMPL;
}

StatementFileDialogRegistration::StatementFileDialogRegistration(std::unique_ptr<CallHook> hook)
    : ClassRegistration(CLSID_StatementFileDialog, std::move(hook)) {}

} // namespace hostobjects
