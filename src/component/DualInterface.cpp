/*
 * Serves late-bound calls on a dual interface by fetching its type information from ModuleState,
 * which loads it once and keeps it, and letting that description map names to ids and make the
 * call.
 */
#include "component/DualInterface.h"

#include "component/ModuleState.h"
#include "support/ComPtr.h"

HRESULT DispatchGetTypeInfo(REFIID iid, UINT index, ITypeInfo** info) noexcept {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    // Index 0 is the only one, matching the count of 1 that GetTypeInfoCount gives.
    if (index != 0)
        return DISP_E_BADINDEX;
    return ModuleState::Get().GetTypeInfo(iid, info);
}

HRESULT DispatchGetIDsOfNames(REFIID iid, REFIID reserved, LPOLESTR* names, UINT count,
                              DISPID* ids) noexcept {
    if (!IsEqualIID(reserved, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT status = ModuleState::Get().GetTypeInfo(iid, info.Put());
    if (FAILED(status))
        return status;
    return info->GetIDsOfNames(names, count, ids);
}

HRESULT DispatchInvoke(REFIID iid, IDispatch* object, DISPID member, REFIID reserved, WORD flags,
                       DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                       UINT* argumentError) noexcept {
    if (!IsEqualIID(reserved, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    ComPtr<ITypeInfo> info;
    HRESULT status = ModuleState::Get().GetTypeInfo(iid, info.Put());
    if (FAILED(status))
        return status;
    // `object` must point to the very interface `iid` describes, because the type information
    // calls through that interface's vtable; another interface of the same object would run the
    // wrong method.
    return info->Invoke(object, member, flags, parameters, result, exception, argumentError);
}
