// Common machinery of the stand-in host objects used by the tests and the command-line host.
//
// A stand-in is a real COM object: it counts its references, answers QueryInterface for the
// interfaces it lists, and records every host operation the component calls on it, with its
// arguments, in a call log that can be shared by several objects (so a test can assert the order of
// calls across a batch and its items). Any operation can be made to fail with a chosen status, with
// or without an error object, the way a real host reports failures.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace hoststub {

// Wide text as the platform's OLECHAR (16-bit on every target).
using OleString = std::basic_string<OLECHAR>;

// The ordered record of host operations called, shared by the objects of one scenario.
class CallLog {
public:
    void Add(std::string call) { calls_.push_back(std::move(call)); }
    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear() { calls_.clear(); }
    // The calls whose text starts with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;

private:
    std::vector<std::string> calls_;
};

// How an operation is to fail.
struct Failure {
    HRESULT status = E_FAIL;
    // When set, the object publishes an error object with this description before failing, and
    // answers ISupportErrorInfo for the interface called.
    bool withErrorInfo = false;
    OleString description = OLESTR("host failure");
};

// Failure plan and logging shared by every stand-in: FailureFor("Item") is consulted by the
// operation named "Item" before it does anything.
class StubState {
public:
    explicit StubState(std::shared_ptr<CallLog> log)
        : log_(log ? std::move(log) : std::make_shared<CallLog>()) {}

    const std::shared_ptr<CallLog>& Log() const { return log_; }
    void Record(const std::string& call) { log_->Add(call); }

    // Makes `operation` fail from its `fromCall`-th call on (1 = the first call), `count` times
    // (0 = for ever).
    void Fail(const std::string& operation, Failure failure = {}, int fromCall = 1, int count = 0);
    void ClearFailures() { plans_.clear(); }

    // Counts the call of `operation`; gives the failing status to return, or S_OK to go on.
    // Publishes the error object when the plan says so.
    HRESULT Enter(const std::string& operation, REFIID calledInterface);

    // ISupportErrorInfo answer: S_OK for an interface on which an error object was published.
    HRESULT SupportsErrorInfo(REFIID iid) const;

private:
    struct Plan {
        Failure failure;
        int fromCall;
        int count;
    };
    std::shared_ptr<CallLog> log_;
    std::map<std::string, Plan> plans_;
    std::map<std::string, int> callCounts_;
    std::vector<IID> errorInfoInterfaces_;
};

// Texts for the log: "Name(arg, arg)".
std::string Narrow(const OLECHAR* text);
std::string FormatDouble(double value);

// A live-object counter, so tests can assert that every stand-in the component saw was released.
LONG LiveStubObjects();

// The reference counting and QueryInterface of a stand-in implementing the interfaces Is...
// (the first is the one IUnknown and IDispatch are answered with). Derived classes give
// `static constexpr const char* kName` for the log.
template <class Derived, class First, class... Rest>
class StubObject : public First, public Rest..., public ISupportErrorInfo {
public:
    explicit StubObject(std::shared_ptr<CallLog> log) : state_(std::move(log)) { ++LiveCount(); }
    virtual ~StubObject() { --LiveCount(); }
    StubObject(const StubObject&) = delete;
    StubObject& operator=(const StubObject&) = delete;

    StubState& State() { return state_; }
    LONG RefCount() const { return refs_; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (IsEqualIID(iid, IID_IUnknown) || IsEqualIID(iid, IID_IDispatch))
            *out = static_cast<First*>(this);
        else if (IsEqualIID(iid, IID_ISupportErrorInfo))
            *out = static_cast<ISupportErrorInfo*>(this);
        else if (!Find<First, Rest...>(iid, out))
            return E_NOINTERFACE;
        AddRef();
        return S_OK;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++refs_); }
    ULONG STDMETHODCALLTYPE Release() override {
        LONG left = --refs_;
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: the stand-ins are called through their tables only.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo** info) override {
        if (info)
            *info = nullptr;
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override {
        return E_NOTIMPL;
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*,
                                     UINT*) override {
        return E_NOTIMPL;
    }

    // ISupportErrorInfo
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return state_.SupportsErrorInfo(iid);
    }

    static LONG& LiveCount();

protected:
    // Logs "kName.operation(arguments)" and applies the failure plan for `operation`.
    template <class Interface> HRESULT Enter(const char* operation, const std::string& arguments = "") {
        state_.Record(std::string(Derived::kName) + "." + operation + "(" + arguments + ")");
        return state_.Enter(operation, __uuidof(Interface));
    }

private:
    template <class I, class... More> bool Find(REFIID iid, void** out) {
        if (IsEqualIID(iid, __uuidof(I))) {
            *out = static_cast<I*>(this);
            return true;
        }
        if constexpr (sizeof...(More) > 0)
            return Find<More...>(iid, out);
        return false;
    }

    LONG refs_ = 0;
    StubState state_;
};

LONG& LiveStubCounter();

template <class Derived, class First, class... Rest> LONG& StubObject<Derived, First, Rest...>::LiveCount() {
    return LiveStubCounter();
}

// Gives a new BSTR copy of `text`; null when `text` is null (a host that supplies nothing).
BSTR CopyText(const OleString* text);

} // namespace hoststub
