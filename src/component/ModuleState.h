// State of the loaded module shared by every object of the component: the lock count that decides
// whether the module may be unloaded, the module's instance handle, the critical section that
// serialises the making of class objects and the loading of type information, and the type
// information loaded for late binding.
#pragma once

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>

class ModuleState {
public:
    // The one state of this module, set up on first use (which happens while the module loads).
    static ModuleState& Get() noexcept;

    ModuleState(const ModuleState&) = delete;
    ModuleState& operator=(const ModuleState&) = delete;

    // Lock count: held by every living instance of the component's classes, by client holds on
    // class objects and by LockServer. Changed atomically: class objects may be used from any
    // thread. Each gives the new count.
    LONG Lock() noexcept { return InterlockedIncrement(&m_lockCount); }
    LONG Unlock() noexcept { return InterlockedDecrement(&m_lockCount); }
    LONG LockCount() const noexcept { return m_lockCount; }

    HINSTANCE Instance() const noexcept { return m_instance; }
    void SetInstance(HINSTANCE instance) noexcept { m_instance = instance; }

    CRITICAL_SECTION& CriticalSection() noexcept { return m_criticalSection; }

    // The type information of `iid` from the component's registered type library (version 1.0),
    // loaded once under the critical section and kept until ReleaseTypeInfo. Gives a new
    // reference, or the loading failure (TYPE_E_LIBNOTREGISTERED when the library is not
    // registered) and null.
    HRESULT GetTypeInfo(REFIID iid, ITypeInfo** info) noexcept;
    // Releases the type information kept; called when the module is being unloaded.
    void ReleaseTypeInfo() noexcept;

private:
    ModuleState() noexcept;
    ~ModuleState();

    struct TypeInfoSlot {
        IID iid;
        ITypeInfo* info;
    };
    // One slot per component interface.
    static constexpr int kTypeInfoSlots = 4;

    volatile LONG m_lockCount = 0;
    HINSTANCE m_instance = nullptr;
    CRITICAL_SECTION m_criticalSection;
    TypeInfoSlot m_typeInfo[kTypeInfoSlots] = {};
    int m_typeInfoCount = 0;
};

// Holds a critical section for the length of a block.
class CriticalSectionLock {
public:
    explicit CriticalSectionLock(CRITICAL_SECTION& section) noexcept : m_section(section) {
        EnterCriticalSection(&m_section);
    }
    ~CriticalSectionLock() { LeaveCriticalSection(&m_section); }
    CriticalSectionLock(const CriticalSectionLock&) = delete;
    CriticalSectionLock& operator=(const CriticalSectionLock&) = delete;

private:
    CRITICAL_SECTION& m_section;
};
