// Type library registration off Windows, where there are no type libraries (oleauto_typelib.h).
#include <windows.h>
#include <oleauto.h>

// Answers the type library calls with failure codes and keeps no state. A null pointer that a
// function needs gives E_INVALIDARG, otherwise each returns its fixed error. LoadTypeLibEx and
// QueryPathOfRegTypeLib null their output before failing, so no stale pointer stays behind.
HRESULT STDAPICALLTYPE LoadTypeLibEx(LPCOLESTR szFile, REGKIND, ITypeLib** pptlib) {
    if (szFile == nullptr || pptlib == nullptr)
        return E_INVALIDARG;
    *pptlib = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}

HRESULT STDAPICALLTYPE RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR) {
    if (ptlib == nullptr || szFullPath == nullptr)
        return E_INVALIDARG;
    return TYPE_E_REGISTRYACCESS;
}

HRESULT STDAPICALLTYPE UnRegisterTypeLib(REFGUID, WORD, WORD, LCID, SYSKIND) {
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT STDAPICALLTYPE QueryPathOfRegTypeLib(REFGUID, USHORT, USHORT, LCID, LPBSTR lpbstrPathName) {
    if (lpbstrPathName == nullptr)
        return E_INVALIDARG;
    *lpbstrPathName = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
}
