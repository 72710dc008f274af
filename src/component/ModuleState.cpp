#include "component/ModuleState.h"

#include <TarqDORVNet.h>

#include "support/ComPtr.h"

namespace {

// The locale the type library is registered under.
constexpr LCID kTypeLibLocale = 0x0409;

} // namespace

ModuleState& ModuleState::Get() noexcept {
    static ModuleState state;
    return state;
}

ModuleState::ModuleState() noexcept {
    InitializeCriticalSection(&m_criticalSection);
}

ModuleState::~ModuleState() {
    // Type information is released by the module's own unloading (ReleaseTypeInfo), while the
    // platform's libraries are still there; at this point they may not be.
    DeleteCriticalSection(&m_criticalSection);
}

HRESULT ModuleState::GetTypeInfo(REFIID iid, ITypeInfo** info) noexcept {
    if (!info)
        return E_POINTER;
    *info = nullptr;
    CriticalSectionLock lock(m_criticalSection);
    for (int slot = 0; slot < m_typeInfoCount; ++slot) {
        if (IsEqualIID(m_typeInfo[slot].iid, iid)) {
            *info = m_typeInfo[slot].info;
            (*info)->AddRef();
            return S_OK;
        }
    }
    if (m_typeInfoCount == kTypeInfoSlots)
        return E_UNEXPECTED;

    ComPtr<ITypeLib> library;
    HRESULT status = LoadRegTypeLib(LIBID_TARQDORVNETLib, 1, 0, kTypeLibLocale, library.Put());
    if (FAILED(status))
        return status;
    ComPtr<ITypeInfo> loaded;
    status = library->GetTypeInfoOfGuid(iid, loaded.Put());
    if (FAILED(status))
        return status;
    m_typeInfo[m_typeInfoCount++] = TypeInfoSlot{iid, loaded.Get()};
    loaded->AddRef();
    *info = loaded.Detach();
    return S_OK;
}

void ModuleState::ReleaseTypeInfo() noexcept {
    CriticalSectionLock lock(m_criticalSection);
    while (m_typeInfoCount > 0) {
        TypeInfoSlot& slot = m_typeInfo[--m_typeInfoCount];
        slot.info->Release();
        slot.info = nullptr;
    }
}
