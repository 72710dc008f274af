#include "component/ClassObjects.h"

#include <TarqDORVNet.h>

#include <iterator>
#include <new>

#include "component/Bank.h"
#include "component/BankPaymentService.h"
#include "component/BankServices.h"
#include "component/BankStatementService.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"
#include "registrar/ClassRegistrations.h"

namespace {

// Each class of the registrar's table, in its order, with the function that makes its instances.
constexpr ClassEntry kClasses[] = {
    {&kClassRegistrations[0], &ComObject<CBank>::CreateInstance},
    {&kClassRegistrations[1], &ComObject<CBankServices>::CreateInstance},
    {&kClassRegistrations[2], &ComObject<CBankPaymentService>::CreateInstance},
    {&kClassRegistrations[3], &ComObject<CBankStatementService>::CreateInstance},
};
static_assert(std::size(kClasses) == std::size(kClassRegistrations), "one entry per registered class");
constexpr size_t kClassCount = std::size(kClasses);

// The class object of one class: makes its instances, and holds the module's lock while a client
// holds it. Its count is atomic: class objects may be used from any thread.
class CClassFactory final : public IClassFactory {
public:
    explicit CClassFactory(const ClassEntry& entry) noexcept : m_entry(entry) {}

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) noexcept override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (!IsEqualIID(iid, IID_IUnknown) && !IsEqualIID(iid, IID_IClassFactory))
            return E_NOINTERFACE;
        *out = static_cast<IClassFactory*>(this);
        AddRef();
        return S_OK;
    }

    // The module's own reference is the first; a client's hold (the count going from 1 to 2) takes
    // the module's lock, and its end (back to 1) gives it up.
    ULONG STDMETHODCALLTYPE AddRef() noexcept override {
        LONG count = InterlockedIncrement(&m_refCount);
        if (count == 2)
            ModuleState::Get().Lock();
        return static_cast<ULONG>(count);
    }
    ULONG STDMETHODCALLTYPE Release() noexcept override {
        LONG count = InterlockedDecrement(&m_refCount);
        if (count == 1)
            ModuleState::Get().Unlock();
        else if (count == 0)
            delete this;
        return static_cast<ULONG>(count);
    }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID iid, void** out) noexcept override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        // An aggregated object can hand its outer object only its own IUnknown.
        if (outer && !IsEqualIID(iid, IID_IUnknown))
            return CLASS_E_NOAGGREGATION;
        return m_entry.createInstance(outer, iid, out);
    }

    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) noexcept override {
        if (lock)
            ModuleState::Get().Lock();
        else
            ModuleState::Get().Unlock();
        return S_OK;
    }

private:
    ~CClassFactory() = default;

    const ClassEntry& m_entry;
    volatile LONG m_refCount = 1;
};

// The class objects made so far, by table position; guarded by the module's critical section.
CClassFactory* g_classObjects[kClassCount] = {};

} // namespace

std::span<const ClassEntry> ComponentClasses() noexcept {
    return kClasses;
}

HRESULT GetClassObject(REFCLSID clsid, REFIID iid, void** out) noexcept {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    for (size_t position = 0; position < kClassCount; ++position) {
        if (!IsEqualCLSID(clsid, *kClasses[position].registration->clsid))
            continue;
        CriticalSectionLock lock(ModuleState::Get().CriticalSection());
        CClassFactory*& classObject = g_classObjects[position];
        if (!classObject) {
            classObject = new (std::nothrow) CClassFactory(kClasses[position]);
            if (!classObject)
                return E_OUTOFMEMORY;
        }
        return classObject->QueryInterface(iid, out);
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT CanUnloadNow() noexcept {
    return ModuleState::Get().LockCount() == 0 ? S_OK : S_FALSE;
}

void AttachModule(HINSTANCE instance) noexcept {
    ModuleState::Get().SetInstance(instance);
    DisableThreadLibraryCalls(instance);
}

void DetachModule() noexcept {
    {
        CriticalSectionLock lock(ModuleState::Get().CriticalSection());
        for (CClassFactory*& classObject : g_classObjects) {
            if (classObject)
                classObject->Release();
            classObject = nullptr;
        }
    }
    ModuleState::Get().ReleaseTypeInfo();
}
