// Stand-in for the SDK's comcat.h: the component category manager's registration interface.
//
// The stand-in's manager (class CLSID_StdComponentCategoriesMgr, created in-process in any
// initialised apartment) keeps what it is told in the registry as the platform's does: a class's
// categories are the empty keys HKEY_CLASSES_ROOT\CLSID\{class}\Implemented Categories\{category}
// and ...\Required Categories\{category}. Registering creates them (and the keys above them);
// unregistering deletes the category keys, passing over missing ones, and leaves the
// "Implemented Categories" and "Required Categories" keys in place. The categories themselves
// (RegisterCategories, UnRegisterCategories) are not kept: E_NOTIMPL.
#ifndef DORVNET_STANDIN_COMCAT_H
#define DORVNET_STANDIN_COMCAT_H

#include <ole2.h>

typedef GUID CATID;
typedef const GUID& REFCATID;

typedef struct tagCATEGORYINFO {
    CATID catid;
    LCID lcid;
    OLECHAR szDescription[128];
} CATEGORYINFO, *LPCATEGORYINFO;

EXTERN_C const CLSID CLSID_StdComponentCategoriesMgr;
EXTERN_C const IID IID_ICatRegister;

MIDL_INTERFACE("0002e012-0000-0000-c000-000000000046")
ICatRegister : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE RegisterCategories(ULONG cCategories,
                                                         CATEGORYINFO rgCategoryInfo[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnRegisterCategories(ULONG cCategories, CATID rgcatid[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories,
                                                                  CATID rgcatid[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnRegisterClassImplCategories(REFCLSID rclsid, ULONG cCategories,
                                                                    CATID rgcatid[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE RegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories,
                                                                 CATID rgcatid[]) = 0;
    virtual HRESULT STDMETHODCALLTYPE UnRegisterClassReqCategories(REFCLSID rclsid, ULONG cCategories,
                                                                   CATID rgcatid[]) = 0;
};
__CRT_UUID_DECL(ICatRegister, 0x0002e012, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef ICatRegister* LPCATREGISTER;

#endif
