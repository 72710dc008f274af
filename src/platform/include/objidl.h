// Stand-in for the SDK's objidl.h: IRunnableObject, which OleRun asks an object for. The bind
// context appears only by pointer.
#ifndef DORVNET_STANDIN_OBJIDL_H
#define DORVNET_STANDIN_OBJIDL_H

#include <unknwn.h>

interface IBindCtx;
typedef IBindCtx* LPBINDCTX;

EXTERN_C const IID IID_IRunnableObject;

MIDL_INTERFACE("00000126-0000-0000-c000-000000000046")
IRunnableObject : public IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetRunningClass(LPCLSID lpClsid) = 0;
    virtual HRESULT STDMETHODCALLTYPE Run(LPBINDCTX pbc) = 0;
    virtual BOOL STDMETHODCALLTYPE IsRunning() = 0;
    virtual HRESULT STDMETHODCALLTYPE LockRunning(BOOL fLock, BOOL fLastUnlockCloses) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetContainedObject(BOOL fContained) = 0;
};
__CRT_UUID_DECL(IRunnableObject, 0x00000126, 0x0000, 0x0000, 0xc0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46)

typedef IRunnableObject* LPRUNNABLEOBJECT;

#endif
