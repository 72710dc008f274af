// Stand-in for the type library registration part of the SDK's oleauto.h.
//
// The linux target has no type libraries: none can be loaded, none is ever registered. So
// QueryPathOfRegTypeLib gives TYPE_E_LIBNOTREGISTERED (as LoadRegTypeLib does), LoadTypeLibEx
// gives TYPE_E_CANTLOADLIBRARY (as LoadTypeLib does), RegisterTypeLib gives TYPE_E_REGISTRYACCESS
// and UnRegisterTypeLib TYPE_E_LIBNOTREGISTERED. Null out-pointers give E_INVALIDARG.
#ifndef DORVNET_STANDIN_OLEAUTO_TYPELIB_H
#define DORVNET_STANDIN_OLEAUTO_TYPELIB_H

#include <oaidl.h>

typedef enum tagREGKIND { REGKIND_DEFAULT, REGKIND_REGISTER, REGKIND_NONE } REGKIND;

STDAPI LoadTypeLibEx(LPCOLESTR szFile, REGKIND regkind, ITypeLib** pptlib);
STDAPI RegisterTypeLib(ITypeLib* ptlib, LPCOLESTR szFullPath, LPCOLESTR szHelpDir);
STDAPI UnRegisterTypeLib(REFGUID libID, WORD wVerMajor, WORD wVerMinor, LCID lcid, SYSKIND syskind);
STDAPI QueryPathOfRegTypeLib(REFGUID guid, USHORT wMaj, USHORT wMin, LCID lcid, LPBSTR lpbstrPathName);

#endif
