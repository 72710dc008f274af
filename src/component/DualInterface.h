// IDispatch of the component's dual interfaces, served from the description of the interface in
// the component's registered type library. These are standard operations: they give the standard
// codes of IDispatch and publish no error description. Without a registered type library, every
// late-bound call gives the loading failure (TYPE_E_LIBNOTREGISTERED).
#pragma once

#include <ole2.h>
#include <oleauto.h>

// The shared implementation; `iid` is the dual interface being served, `object` its pointer.
HRESULT DispatchGetTypeInfo(REFIID iid, UINT index, ITypeInfo** info) noexcept;
HRESULT DispatchGetIDsOfNames(REFIID iid, REFIID reserved, LPOLESTR* names, UINT count, DISPID* ids) noexcept;
HRESULT DispatchInvoke(REFIID iid, IDispatch* object, DISPID member, REFIID reserved, WORD flags,
                       DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                       UINT* argumentError) noexcept;

// Implements the IDispatch part of the dual interface `Interface`, which the class then completes.
template <class Interface> class DualInterfaceImpl : public Interface {
public:
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) noexcept override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) noexcept override {
        return DispatchGetTypeInfo(__uuidof(Interface), index, info);
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID reserved, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) noexcept override {
        return DispatchGetIDsOfNames(__uuidof(Interface), reserved, names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID reserved, LCID, WORD flags, DISPPARAMS* parameters,
                                     VARIANT* result, EXCEPINFO* exception,
                                     UINT* argumentError) noexcept override {
        return DispatchInvoke(__uuidof(Interface), static_cast<Interface*>(this), member, reserved, flags,
                              parameters, result, exception, argumentError);
    }
};
