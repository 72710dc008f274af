// The host's statement file dialog (IStatementFileDialog), reached by class identifier.
//
// A host registers the dialog's class for CLSID_StatementFileDialog with a
// StatementFileDialogRegistration (CoRegisterClassObject on every target; revoked when the
// registration ends) and writes the user's part in its script: the path chosen, whether the user
// cancelled. Each dialog the component creates answers from that script. Its Show does what a host
// dialog does while the user chooses: it calls the file-check callback of the settings record on the
// chosen path (in the ANSI code page) with a description buffer, and records what the callback gave.
// The calls, as a hook sees them: Dialog.Show(), Dialog.FileName(), Dialog.Cancelled();
// Dialog.InitialDirectory() and Dialog.SetInitialDirectory(text) answer E_NOTIMPL.
#pragma once

#include <TarqBankReconciliation.h>

#include <optional>
#include <string>
#include <vector>

#include "hostobjects/ClassRegistration.h"
#include "hostobjects/HostObject.h"

namespace hostobjects {

// The size of the description buffer the dialog hands the file-check callback.
inline constexpr size_t kFileCheckDescriptionSize = 260;
// What the description buffer holds before the callback is called.
inline constexpr const char* kUnsetDescription = "(no description)";

struct StatementFileDialogScript {
    // The path FileName gives; absent: no text.
    std::optional<OleString> fileName;
    // What Cancelled gives: 0 when the user chose a file.
    LONG cancelled = 0;
    // Whether Show calls the file-check callback on the chosen path.
    bool callFileCheck = true;

    // What Show saw, one entry per call.
    struct FileCheck {
        std::string path;
        LONG result;
        std::string description;
    };
    std::vector<FileCheck> fileChecks;
    // The host part of each settings record Show received.
    std::vector<std::vector<BYTE>> hostSettingsSeen;
};

class StatementFileDialog : public HostObject<StatementFileDialog, IStatementFileDialog> {
public:
    static constexpr const char* kName = "Dialog";

    StatementFileDialog(std::unique_ptr<CallHook> hook, std::shared_ptr<StatementFileDialogScript> script)
        : HostObject(std::move(hook)), script_(std::move(script)) {}

    HRESULT STDMETHODCALLTYPE Show(StatementFileSettings* settings) override;
    HRESULT STDMETHODCALLTYPE InitialDirectory(BSTR* directory) override;
    HRESULT STDMETHODCALLTYPE SetInitialDirectory(BSTR directory) override;
    HRESULT STDMETHODCALLTYPE FileName(BSTR* path) override;
    HRESULT STDMETHODCALLTYPE Cancelled(LONG* cancelled) override;

private:
    std::shared_ptr<StatementFileDialogScript> script_;
};

// Registers the dialog's class for CLSID_StatementFileDialog for the life of the object; every
// dialog the class makes gets its hook from `hook` (none without). Needs COM initialised on the
// thread.
class StatementFileDialogRegistration
    : public ClassRegistration<StatementFileDialog, StatementFileDialogScript> {
public:
    explicit StatementFileDialogRegistration(std::unique_ptr<CallHook> hook = nullptr);

    StatementFileDialogScript& Script() { return SharedSettings(); }
    // How many dialogs the class has made.
    LONG DialogsMade() const { return ObjectsMade(); }
};

} // namespace hostobjects
