// Error objects (CreateErrorInfo) and the calling thread's error object (SetErrorInfo,
// GetErrorInfo).
#include <windows.h>

#include <atomic>
#include <new>

namespace {

// Error details go in through ICreateErrorInfo and come out through IErrorInfo on the same object.
// CreateErrorInfo hands it over with one reference, SetErrorInfo adds one for the calling thread's
// slot, and GetErrorInfo passes that one on to its caller; the Release that brings the count to
// zero deletes the object. The three texts are BSTRs the object owns: Store replaces them and Hand
// copies them out.
class ErrorObject final : public ICreateErrorInfo, public IErrorInfo, public ISupportErrorInfo {
public:
    ~ErrorObject() {
        SysFreeString(m_source);
        SysFreeString(m_description);
        SysFreeString(m_helpFile);
    }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppvObject) override {
        if (ppvObject == nullptr) {
            return E_POINTER;
        }
        // Each of the three bases brings its own IUnknown, so a direct cast would be ambiguous.
        // IUnknown is answered with the ICreateErrorInfo base each time, because COM compares
        // IUnknown pointers to tell whether two interfaces belong to one object.
        if (riid == IID_IUnknown || riid == IID_ICreateErrorInfo) {
            *ppvObject = static_cast<ICreateErrorInfo*>(this);
        } else if (riid == IID_IErrorInfo) {
            *ppvObject = static_cast<IErrorInfo*>(this);
        } else if (riid == IID_ISupportErrorInfo) {
            *ppvObject = static_cast<ISupportErrorInfo*>(this);
        } else {
            *ppvObject = nullptr;
            return E_NOINTERFACE;
        }
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
    ULONG STDMETHODCALLTYPE Release() override {
        // The count is kept in a local because the member is gone after the delete, and another
        // thread may change it in between.
        ULONG left = --m_references;
        if (left == 0) {
            delete this;
        }
        return left;
    }

    HRESULT STDMETHODCALLTYPE SetGUID(REFGUID rguid) override {
        m_guid = rguid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetSource(LPOLESTR szSource) override { return Store(m_source, szSource); }
    HRESULT STDMETHODCALLTYPE SetDescription(LPOLESTR szDescription) override {
        return Store(m_description, szDescription);
    }
    HRESULT STDMETHODCALLTYPE SetHelpFile(LPOLESTR szHelpFile) override {
        return Store(m_helpFile, szHelpFile);
    }
    HRESULT STDMETHODCALLTYPE SetHelpContext(DWORD dwHelpContext) override {
        m_helpContext = dwHelpContext;
        return S_OK;
    }

    HRESULT STDMETHODCALLTYPE GetGUID(GUID* pGUID) override {
        if (pGUID == nullptr) {
            return E_INVALIDARG;
        }
        *pGUID = m_guid;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSource(BSTR* pBstrSource) override { return Hand(m_source, pBstrSource); }
    HRESULT STDMETHODCALLTYPE GetDescription(BSTR* pBstrDescription) override {
        return Hand(m_description, pBstrDescription);
    }
    HRESULT STDMETHODCALLTYPE GetHelpFile(BSTR* pBstrHelpFile) override {
        return Hand(m_helpFile, pBstrHelpFile);
    }
    HRESULT STDMETHODCALLTYPE GetHelpContext(DWORD* pdwHelpContext) override {
        if (pdwHelpContext == nullptr) {
            return E_INVALIDARG;
        }
        *pdwHelpContext = m_helpContext;
        return S_OK;
    }

    // Error information is reported for the interface named by the object's own GUID.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID riid) override {
        // Until SetGUID is called the identifier is GUID_NULL, so a real interface gets S_FALSE.
        return riid == m_guid ? S_OK : S_FALSE;
    }

private:
    // The copy is made before the old text is freed, so a failed allocation leaves the field as it
    // was. A null text clears the field and succeeds.
    static HRESULT Store(BSTR& field, LPOLESTR text) {
        BSTR copy = nullptr;
        if (text != nullptr && (copy = SysAllocString(text)) == nullptr) {
            return E_OUTOFMEMORY;
        }
        SysFreeString(field);
        field = copy;
        return S_OK;
    }
    // Each reader gets its own copy; a text never set reads as a null BSTR.
    static HRESULT Hand(BSTR field, BSTR* out) {
        if (out == nullptr) {
            return E_INVALIDARG;
        }
        *out = nullptr;
        // The length comes from the BSTR itself, so the copy does not depend on a search for the
        // terminator. A failed allocation leaves the caller with null.
        if (field != nullptr && (*out = SysAllocStringLen(field, SysStringLen(field))) == nullptr) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    // Starts at one for the creator, which is why CreateErrorInfo does not call AddRef.
    std::atomic<ULONG> m_references{1};
    GUID m_guid = GUID_NULL;
    BSTR m_source = nullptr;
    BSTR m_description = nullptr;
    BSTR m_helpFile = nullptr;
    DWORD m_helpContext = 0;
};

// The thread's error object; what is left when the thread ends is released then.
struct ThreadErrorObject {
    IErrorInfo* object = nullptr;
    ~ThreadErrorObject() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

thread_local ThreadErrorObject threadErrorObject;

} // namespace

HRESULT WINAPI CreateErrorInfo(ICreateErrorInfo** pperrinfo) {
    if (pperrinfo == nullptr) {
        return E_INVALIDARG;
    }
    *pperrinfo = new (std::nothrow) ErrorObject;
    return *pperrinfo != nullptr ? S_OK : E_OUTOFMEMORY;
}

HRESULT WINAPI SetErrorInfo(ULONG dwReserved, IErrorInfo* perrinfo) {
    if (dwReserved != 0) {
        return E_INVALIDARG;
    }
    // The new object gains its reference before the old one loses its own. Setting the same object
    // again with a count of 1 goes to 2 and back to 1; the other order would delete it while the
    // slot still points to it. Null just empties the slot.
    if (perrinfo != nullptr) {
        perrinfo->AddRef();
    }
    // The slot is changed before Release, since Release may run a destructor that calls back into
    // these functions on this thread.
    IErrorInfo* previous = threadErrorObject.object;
    threadErrorObject.object = perrinfo;
    if (previous != nullptr) {
        previous->Release();
    }
    return S_OK;
}

HRESULT WINAPI GetErrorInfo(ULONG dwReserved, IErrorInfo** pperrinfo) {
    if (dwReserved != 0 || pperrinfo == nullptr) {
        return E_INVALIDARG;
    }
    // The caller takes over the thread's reference.
    *pperrinfo = threadErrorObject.object;
    // No Release here, as the reference has moved to the caller. A second call in a row therefore
    // gives null and S_FALSE.
    threadErrorObject.object = nullptr;
    return *pperrinfo != nullptr ? S_OK : S_FALSE;
}
