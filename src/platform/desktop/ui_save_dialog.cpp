// The common save-file dialog, answered by the scripted user.
#include "ui_state.h"

namespace standin::ui {

namespace {

bool IsFile(const std::string& windowsPath) {
    const std::optional<std::string> path = standin::HostPath(windowsPath.c_str());
    struct stat status;
    return path && stat(path->c_str(), &status) == 0 && S_ISREG(status.st_mode);
}

size_t NameStart(const std::string& path) {
    const size_t separator = path.find_last_of("\\/:");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The full path for what the user typed: a bare name lies in the folder of the initial file name,
// and a name without an extension takes the default extension (its first three characters).
std::string ResolveChosenPath(const std::string& typed, const std::string& initialFile,
                              const char* defaultExtension) {
    std::string path = typed;
    if (typed.find_first_of("\\/:") == std::string::npos) {
        path = initialFile.substr(0, NameStart(initialFile)) + typed;
    }
    const std::string name = path.substr(NameStart(path));
    if (name.find('.') == std::string::npos && defaultExtension != nullptr && defaultExtension[0] != '\0') {
        path += '.';
        path += std::string(defaultExtension).substr(0, 3);
    }
    return path;
}

std::vector<std::pair<std::string, std::string>> FilterPairs(const char* filter) {
    std::vector<std::pair<std::string, std::string>> pairs;
    if (filter == nullptr) {
        return pairs;
    }
    // Each part ends with a zero character and the list with a second one; a description without
    // its pattern ends the list too.
    while (*filter != '\0') {
        std::string description = filter;
        filter += description.size() + 1;
        std::string pattern = filter;
        const bool last = pattern.empty();
        filter += pattern.size() + 1;
        pairs.emplace_back(std::move(description), std::move(pattern));
        if (last) {
            break;
        }
    }
    return pairs;
}

} // namespace

} // namespace standin::ui

using namespace standin::ui;

namespace standin::desktop {

BOOL WINAPI GetSaveFileNameA(LPOPENFILENAMEA lpofn) {
    State& s = S();
    s.commDlgError = 0;
    su::ShownSaveDialog shown;
    shown.sequence = NextSequence();
    if (lpofn == nullptr || lpofn->lStructSize != sizeof(OPENFILENAMEA)) {
        shown.structSize = lpofn != nullptr ? lpofn->lStructSize : 0;
        s.saveDialogs.push_back(shown);
        s.commDlgError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    OPENFILENAMEA& ofn = *lpofn;
    shown.structSize = ofn.lStructSize;
    shown.owner = ofn.hwndOwner;
    shown.initialFile = ofn.lpstrFile != nullptr ? ofn.lpstrFile : "";
    shown.filter = FilterPairs(ofn.lpstrFilter);
    shown.hasDefaultExtension = ofn.lpstrDefExt != nullptr;
    shown.defaultExtension = ofn.lpstrDefExt != nullptr ? ofn.lpstrDefExt : "";
    shown.flags = ofn.Flags;
    shown.maxFile = ofn.nMaxFile;
    shown.maxFileTitle = ofn.nMaxFileTitle;

    Window& window = NewWindow(Window::SaveDialog);
    window.owner = ofn.hwndOwner;
    window.text = ofn.lpstrTitle != nullptr ? ofn.lpstrTitle : "Save As";
    const HWND handle = window.handle;
    if ((ofn.Flags & OFN_ENABLEHOOK) && ofn.lpfnHook != nullptr) {
        shown.hookCalled = true;
        shown.hookResult = ofn.lpfnHook(handle, WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&ofn));
    }

    BOOL chosen = FALSE;
    for (;;) {
        if (s.script.empty()) {
            ++s.ranOut;
            break;
        }
        const Action action = s.script.front();
        s.script.pop_front();
        if (action.kind == Action::CancelSave) {
            break;
        }
        if (action.kind != Action::ChooseSavePath) {
            Problem(
                "an action other than choosing a path or cancelling was queued while the save dialog showed");
            continue;
        }
        const std::string path = ResolveChosenPath(action.text, shown.initialFile, ofn.lpstrDefExt);
        const std::string name = path.substr(NameStart(path));
        if ((ofn.Flags & OFN_OVERWRITEPROMPT) && IsFile(path) &&
            desktop::MessageBoxA(handle, (name + " already exists.\r\nDo you want to replace it?").c_str(),
                        "Confirm Save As", MB_YESNO | MB_ICONWARNING) != IDYES) {
            continue;
        }
        if (ofn.lpstrFile == nullptr || path.size() + 1 > ofn.nMaxFile) {
            s.commDlgError = FNERR_BUFFERTOOSMALL;
            break;
        }
        std::memcpy(ofn.lpstrFile, path.c_str(), path.size() + 1);
        if (ofn.lpstrFileTitle != nullptr && ofn.nMaxFileTitle > 0) {
            CopyText(name, ofn.nMaxFileTitle, reinterpret_cast<LPARAM>(ofn.lpstrFileTitle));
        }
        const size_t dot = name.rfind('.');
        ofn.nFileOffset = static_cast<WORD>(NameStart(path));
        ofn.nFileExtension =
            static_cast<WORD>(dot == std::string::npos ? path.size() : NameStart(path) + dot + 1);
        shown.chosen = true;
        shown.chosenPath = path;
        chosen = TRUE;
        break;
    }
    s.windows.erase(handle);
    s.saveDialogs.push_back(shown);
    return chosen;
}

DWORD WINAPI CommDlgExtendedError(void) {
    return S().commDlgError;
}

} // namespace standin::desktop
