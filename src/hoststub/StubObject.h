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

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace hoststub {

// Wide text as the platform's OLECHAR (16-bit on every target).
using OleString = std::basic_string<OLECHAR>;

// The ordered record of host operations called, shared by the objects of one scenario.
//
// A full log (the default) keeps each call as its text, "Name.Operation(arguments)". A quiet log,
// for benchmarks, keeps no text and so does not grow with the number of calls: it counts the calls
// and folds each one (object name, operation and argument values, in order) into a 64-bit digest,
// so that two runs of the same process can still be shown to have made the same calls with the
// same arguments (digests are not comparable across processes). The
// stand-ins then also skip the per-operation call counting that only failure plans need (see
// StubState::Enter).
class CallLog {
public:
    enum class Kind { Full, Quiet };

    CallLog() = default;
    explicit CallLog(Kind kind) : quiet_(kind == Kind::Quiet) {}

    bool Quiet() const { return quiet_; }

    // A full log keeps the text; a quiet one folds it into the digest.
    void Add(std::string call);
    // Only the full log keeps texts: a quiet log's list stays empty.
    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear();
    // The calls whose text starts with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;

    // The number of calls recorded, and (quiet log only) the digest of them all; 0 for an empty log.
    size_t CallCount() const { return quiet_ ? quietCalls_ : calls_.size(); }
    std::uint64_t Digest() const { return digest_; }

    // Quiet log: starts the next call, then folds in its parts one by one.
    void BeginQuietCall() {
        ++quietCalls_;
        Fold(0x9E3779B97F4A7C15u);
    }
    void Fold(std::uint64_t value) { digest_ = (digest_ ^ value) * 0x100000001B3u + (digest_ >> 29); }
    void FoldText(const char* text);
    void FoldBytes(const void* bytes, size_t size);

private:
    bool quiet_ = false;
    std::vector<std::string> calls_;
    size_t quietCalls_ = 0;
    std::uint64_t digest_ = 0;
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
    // Publishes the error object when the plan says so. With a quiet log, calls are counted only
    // while some failure is planned, so a plan's `fromCall` then counts from the first call made
    // after Fail.
    HRESULT Enter(const char* operation, REFIID calledInterface);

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
// 8-bit text as wide text, each byte the character of the same number (ASCII and Latin-1 alike):
// how the tests and benchmarks write the texts a host hands over.
OleString Wide(std::string_view text);
std::string FormatDouble(double value);
// A status as the platform's documentation writes it: "0x800A0005".
std::string Hex(HRESULT status);

// One argument of a logged call: written into a full log's text, folded into a quiet log's digest.
// A wide text is written in double quotes (<null> for none), a number as FormatDouble or
// std::to_string writes it, a variant as "VT_I4 7" ("vt 8" for another type, <null> for none), an
// 8-bit text as it stands.
void WriteArgument(std::string& call, const OLECHAR* text);
void WriteArgument(std::string& call, double value);
void WriteArgument(std::string& call, LONG value);
void WriteArgument(std::string& call, const VARIANT* value);
void WriteArgument(std::string& call, const char* text);
void FoldArgument(CallLog& log, const OLECHAR* text);
void FoldArgument(CallLog& log, double value);
void FoldArgument(CallLog& log, LONG value);
void FoldArgument(CallLog& log, const VARIANT* value);
void FoldArgument(CallLog& log, const char* text);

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

    static std::atomic<LONG>& LiveCount();

protected:
    // Logs "kName.operation(arguments)" and applies the failure plan for `operation`.
    template <class Interface> HRESULT Enter(const char* operation, const std::string& arguments = "") {
        CallLog& log = *state_.Log();
        if (log.Quiet()) {
            log.BeginQuietCall();
            log.FoldText(Derived::kName);
            log.FoldText(operation);
            log.FoldText(arguments.c_str());
        } else {
            state_.Record(std::string(Derived::kName) + "." + operation + "(" + arguments + ")");
        }
        return state_.Enter(operation, __uuidof(Interface));
    }

    // The same for an operation whose arguments are values (see WriteArgument): they are written out
    // only for a full log, so a quiet one costs no text at all.
    template <class Interface, class... Arguments>
    HRESULT EnterCall(const char* operation, const Arguments&... arguments) {
        CallLog& log = *state_.Log();
        if (log.Quiet()) {
            // The names are the stand-ins' own literals: within one process each is told by its
            // address, which costs less to fold than its text.
            log.BeginQuietCall();
            log.Fold(reinterpret_cast<std::uintptr_t>(Derived::kName));
            log.Fold(reinterpret_cast<std::uintptr_t>(operation));
            (FoldArgument(log, arguments), ...);
        } else {
            std::string call(Derived::kName);
            call += '.';
            call += operation;
            call += '(';
            [[maybe_unused]] const char* separator = "";
            ((call += separator, WriteArgument(call, arguments), separator = ", "), ...);
            call += ')';
            state_.Record(call);
        }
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

// Counted atomically: the stand-ins of two apartments live on two threads.
std::atomic<LONG>& LiveStubCounter();

template <class Derived, class First, class... Rest>
std::atomic<LONG>& StubObject<Derived, First, Rest...>::LiveCount() {
    return LiveStubCounter();
}

// Gives a new BSTR copy of `text`; null when `text` is null (a host that supplies nothing).
BSTR CopyText(const OleString* text);

} // namespace hoststub
