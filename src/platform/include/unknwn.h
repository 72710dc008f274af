// Stand-in for the SDK's unknwn.h: IUnknown and IClassFactory.
#ifndef DORVNET_STANDIN_UNKNWN_H
#define DORVNET_STANDIN_UNKNWN_H

#include <wtypes.h>

// Declares the two root COM interfaces as abstract classes: objects are asked for other interfaces
// by identifier and counted by reference, and a class factory creates them.
EXTERN_C const IID IID_IUnknown;
EXTERN_C const IID IID_IClassFactory;

MIDL_INTERFACE("00000000-0000-0000-c000-000000000046")
IUnknown {
    // Declaration order fixes the vtable slots callers rely on: these three come first, and
    // IClassFactory's methods follow them.
    virtual HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) = 0;
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;
    virtual ULONG STDMETHODCALLTYPE Release() = 0;

    // The typed form: asks for the interface that Q's identifier names.
    template <class Q> HRESULT STDMETHODCALLTYPE QueryInterface(Q * *pp) {
        // Taking the identifier from Q keeps it matched to the pointer's type; being a template,
        // this overload adds no vtable slot.
        return QueryInterface(__uuidof(Q), reinterpret_cast<void**>(pp));
    }
};
__CRT_UUID_DECL(IUnknown, 0x00000000, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef IUnknown* LPUNKNOWN;

MIDL_INTERFACE("00000001-0000-0000-c000-000000000046")
IClassFactory : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown * pUnkOuter, REFIID riid, void** ppvObject) = 0;
    virtual HRESULT STDMETHODCALLTYPE LockServer(BOOL fLock) = 0;
};
// Must agree with the string form above: c000-000000000046 becomes 0xc0, 0x00, five zero bytes and
// 0x46.
__CRT_UUID_DECL(IClassFactory, 0x00000001, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef IClassFactory* LPCLASSFACTORY;

#endif
