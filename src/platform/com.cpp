// COM initialisation, the class table of registered class objects, CoCreateInstance, OleRun, task
// memory and the type library entry points.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <vector>

#include "system_classes.h"

namespace {

// An apartment: each initialised single-threaded thread has its own; the multithreaded apartment is
// one for the process and serves every thread that has not initialised COM while it exists.
using ApartmentId = unsigned long long;
// Zero is what a thread outside any apartment gets and one belongs to the multithreaded apartment,
// so single-threaded ones are numbered from 2.
constexpr ApartmentId kNoApartment = 0;
constexpr ApartmentId kMultithreaded = 1;

// Held per thread, so no lock guards it. The mode and the apartment count only while
// initialisations is above zero.
struct ThreadState {
    ULONG initialisations = 0;
    bool multithreaded = false;
    ApartmentId apartment = kNoApartment;
};

// An entry owns one reference to its object. Whoever takes the entry out of the table takes over
// that reference and must release it.
struct Registration {
    DWORD cookie;
    CLSID clsid;
    IUnknown* object;
    DWORD context;
    ApartmentId apartment;
};

// The mutex guards all the other fields. multithreadedThreads counts threads, not calls: a thread
// that initialises twice adds one.
struct ClassTable {
    std::mutex mutex;
    ULONG multithreadedThreads = 0;
    ApartmentId nextApartment = kMultithreaded + 1;
    DWORD nextCookie = 1;
    std::vector<Registration> registrations;
};

ClassTable& Table() {
    static ClassTable table;
    return table;
}

thread_local ThreadState threadState;

// The caller must hold the table's mutex, because the count of multithreaded threads is read here.
ApartmentId CurrentApartment(ClassTable& table) {
    if (threadState.initialisations > 0) {
        return threadState.apartment;
    }
    return table.multithreadedThreads > 0 ? kMultithreaded : kNoApartment;
}

// Takes the apartment's registrations out of the table; the caller releases them unlocked.
std::vector<IUnknown*> RemoveApartment(ClassTable& table, ApartmentId apartment) {
    std::vector<IUnknown*> removed;
    // The predicate also collects: it runs once for each entry, so each removed object, with its
    // reference, lands in the result once.
    std::erase_if(table.registrations, [&](const Registration& r) {
        if (r.apartment != apartment) {
            return false;
        }
        removed.push_back(r.object);
        return true;
    });
    return removed;
}

} // namespace

HRESULT WINAPI CoInitializeEx(LPVOID, DWORD dwCoInit) {
    // COINIT_MULTITHREADED is zero, so that mode shows only by the absence of the apartment flag.
    bool multithreaded = !(dwCoInit & COINIT_APARTMENTTHREADED);
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    if (threadState.initialisations > 0) {
        // A refused change of mode is not counted, so the caller must not match it with
        // CoUninitialize. The S_FALSE below is counted and must be matched.
        if (threadState.multithreaded != multithreaded) {
            return RPC_E_CHANGED_MODE;
        }
        ++threadState.initialisations;
        return S_FALSE;
    }
    threadState.initialisations = 1;
    threadState.multithreaded = multithreaded;
    if (multithreaded) {
        threadState.apartment = kMultithreaded;
        ++table.multithreadedThreads;
    } else {
        threadState.apartment = table.nextApartment++;
    }
    return S_OK;
}

HRESULT WINAPI CoInitialize(LPVOID pvReserved) {
    return CoInitializeEx(pvReserved, COINIT_APARTMENTTHREADED);
}

// The last uninitialisation of an apartment revokes the class objects registered in it.
void WINAPI CoUninitialize(void) {
    ClassTable& table = Table();
    std::vector<IUnknown*> revoked;
    {
        std::lock_guard lock(table.mutex);
        // Testing for zero first keeps the unsigned count from wrapping on a surplus call. After
        // two initialisations the first call goes from 2 to 1 and returns; the second reaches 0
        // and goes on.
        if (threadState.initialisations == 0 || --threadState.initialisations > 0) {
            return;
        }
        if (!threadState.multithreaded) {
            revoked = RemoveApartment(table, threadState.apartment);
        } else if (--table.multithreadedThreads == 0) {
            revoked = RemoveApartment(table, kMultithreaded);
        }
        threadState.apartment = kNoApartment;
    }
    // Release can run a destructor that calls back into these functions, and the mutex is not
    // recursive, so this waits until the lock is gone.
    for (IUnknown* object : revoked) {
        object->Release();
    }
}

HRESULT WINAPI CoRegisterClassObject(REFCLSID rclsid, LPUNKNOWN pUnk, DWORD dwClsContext, DWORD,
                                     LPDWORD lpdwRegister) {
    ClassTable& table = Table();
    std::lock_guard lock(table.mutex);
    ApartmentId apartment = CurrentApartment(table);
    if (apartment == kNoApartment) {
        return CO_E_NOTINITIALIZED;
    }
    if (pUnk == nullptr || lpdwRegister == nullptr) {
        return E_INVALIDARG;
    }
    // This is the table's own reference, given back by CoRevokeClassObject or by the apartment's
    // last CoUninitialize. A class registered twice gets two entries with separate cookies.
    pUnk->AddRef();
    DWORD cookie = table.nextCookie++;
    table.registrations.push_back({cookie, rclsid, pUnk, dwClsContext, apartment});
    *lpdwRegister = cookie;
    return S_OK;
}

HRESULT WINAPI CoRevokeClassObject(DWORD dwRegister) {
    ClassTable& table = Table();
    IUnknown* object = nullptr;
    {
        std::lock_guard lock(table.mutex);
        if (CurrentApartment(table) == kNoApartment) {
            return CO_E_NOTINITIALIZED;
        }
        // The search goes by cookie alone; the caller's apartment is not compared with the
        // entry's.
        auto found = std::find_if(table.registrations.begin(), table.registrations.end(),
                                  [&](const Registration& r) { return r.cookie == dwRegister; });
        if (found == table.registrations.end()) {
            return E_INVALIDARG;
        }
        // The pointer is copied out first, since erasing the entry invalidates the iterator.
        object = found->object;
        table.registrations.erase(found);
    }
    object->Release();
    return S_OK;
}

HRESULT WINAPI CoGetClassObject(REFCLSID rclsid, DWORD dwClsContext, LPVOID, REFIID riid, LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_INVALIDARG;
    }
    *ppv = nullptr;
    ClassTable& table = Table();
    IUnknown* object = nullptr;
    {
        std::lock_guard lock(table.mutex);
        ApartmentId apartment = CurrentApartment(table);
        if (apartment == kNoApartment) {
            return CO_E_NOTINITIALIZED;
        }
        for (const Registration& r : table.registrations) {
            // One shared context bit is enough: an entry made with CLSCTX_LOCAL_SERVER (4) answers
            // a request for 5, in-process or local, as 4 & 5 is 4. The earliest matching entry
            // wins.
            if (r.apartment == apartment && r.clsid == rclsid && (r.context & dwClsContext) != 0) {
                object = r.object;
                // Taken under the lock, this reference keeps the object alive if another thread
                // revokes it before QueryInterface below.
                object->AddRef();
                break;
            }
        }
    }
    // The built-in classes come second, so a registered object for the same class takes
    // precedence.
    if (object == nullptr && (dwClsContext & CLSCTX_INPROC_SERVER) != 0) {
        object = standin::SystemClassObject(rclsid);
    }
    if (object == nullptr) {
        return REGDB_E_CLASSNOTREG;
    }
    // On success QueryInterface gives the caller a reference of its own, so the temporary one is
    // dropped whatever the result.
    HRESULT hr = object->QueryInterface(riid, ppv);
    object->Release();
    return hr;
}

HRESULT WINAPI CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter, DWORD dwClsContext, REFIID riid,
                                LPVOID* ppv) {
    if (ppv == nullptr) {
        return E_POINTER;
    }
    *ppv = nullptr;
    IClassFactory* factory = nullptr;
    HRESULT hr = CoGetClassObject(rclsid, dwClsContext, nullptr, IID_IClassFactory,
                                  reinterpret_cast<void**>(&factory));
    if (FAILED(hr)) {
        return hr;
    }
    hr = factory->CreateInstance(pUnkOuter, riid, ppv);
    // The factory is needed only for this one call and is released on success and failure alike.
    factory->Release();
    if (FAILED(hr)) {
        *ppv = nullptr;
    }
    return hr;
}

HRESULT WINAPI OleRun(LPUNKNOWN pUnknown) {
    // The platform dereferences the pointer it is given; a null one ends the process there, so it
    // ends the process here too, where a test sees it, rather than passing unnoticed.
    if (pUnknown == nullptr) {
        std::fputs("OleRun: null object pointer (the real platform faults here)\n", stderr);
        std::abort();
    }
    IRunnableObject* runnable = nullptr;
    // An object without IRunnableObject has nothing to start, which counts as success.
    if (FAILED(pUnknown->QueryInterface(IID_IRunnableObject, reinterpret_cast<void**>(&runnable))) ||
        runnable == nullptr) {
        return S_OK;
    }
    HRESULT hr = runnable->Run(nullptr);
    runnable->Release();
    return hr;
}

LPVOID WINAPI CoTaskMemAlloc(SIZE_T cb) {
    // malloc may return null for zero bytes, which a caller would take for lack of memory, so at
    // least one byte is requested.
    return std::malloc(cb != 0 ? cb : 1);
}

LPVOID WINAPI CoTaskMemRealloc(LPVOID pv, SIZE_T cb) {
    // Size zero frees the block, so null here does not mean failure. For other sizes null does,
    // and the old block then stays valid. A null pv acts as a plain allocation.
    if (cb == 0) {
        std::free(pv);
        return nullptr;
    }
    return std::realloc(pv, cb);
}

void WINAPI CoTaskMemFree(LPVOID pv) {
    // Blocks come from the C heap, so only pointers from CoTaskMemAlloc, CoTaskMemRealloc or that
    // same heap may be passed; null is ignored.
    std::free(pv);
}

// Whatever library is asked for, the answer is that it is not registered, with the output cleared
// so that callers find no stale pointer.
HRESULT WINAPI LoadRegTypeLib(REFGUID, WORD, WORD, LCID, ITypeLib** pptlib) {
    if (pptlib == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    return TYPE_E_LIBNOTREGISTERED;
}

HRESULT WINAPI LoadTypeLib(LPCOLESTR szFile, ITypeLib** pptlib) {
    if (szFile == nullptr || pptlib == nullptr) {
        return E_INVALIDARG;
    }
    *pptlib = nullptr;
    return TYPE_E_CANTLOADLIBRARY;
}
