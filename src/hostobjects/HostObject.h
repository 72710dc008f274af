// Common machinery of the host objects: the host's side of the component's calls, as the
// command-line host (dorvnet) runs them and as the tests and benchmarks drive the component with.
//
// A host object is a real COM object: it counts its references and answers QueryInterface for the
// interfaces it lists. Each host operation begins at a call hook, when the object has one: the point
// where a test may record the call and make it fail (src/hoststub implements it with call logs and
// failure plans). An object without a hook, as dorvnet makes them, just does its work.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

namespace hostobjects {

// Wide text as the platform's OLECHAR (16-bit on every target).
using OleString = std::basic_string<OLECHAR>;

// An 8-bit text buffer the host was handed, with the size its operation is documented with (the
// bank name buffers of the configuration service): a hook may read it to that size.
struct TextBuffer {
    const char* text;
    size_t size;
};

// One argument of a host operation: a wide text (null for none), a number, a variant (null for
// none), an 8-bit text or an 8-bit buffer.
using CallArgument = std::variant<const OLECHAR*, double, LONG, const VARIANT*, const char*, TextBuffer>;

// A host operation as it begins: the object's name and the operation's ("PaymentItem", "Amount"),
// both literals of the host objects, the interface called and the arguments, in order.
struct HostCall {
    const char* object;
    const char* operation;
    const IID& calledInterface;
    std::span<const CallArgument> arguments;
};

// The point at each host operation where a test may record the call and make it fail. Every host
// object calls its hook, when it has one, before the operation does anything.
class CallHook {
public:
    virtual ~CallHook() = default;

    // S_OK lets the operation go on; a failure status is what the operation returns at once.
    virtual HRESULT Enter(const HostCall& call) = 0;
    // The object's ISupportErrorInfo answer for `iid`: S_OK when the hook published an error object
    // for a failure on that interface, S_FALSE otherwise.
    virtual HRESULT SupportsErrorInfo(REFIID iid) const = 0;
    // The hook of an object this object makes (an account's details, a statement's transactions, a
    // registered class's objects); null for none.
    virtual std::unique_ptr<CallHook> ForMadeObject() = 0;
};

// The reference counting and QueryInterface of a host object implementing the interfaces
// First, Rest... (the first is the one IUnknown and IDispatch are answered with). Derived classes
// give `static constexpr const char* kName`, the object's name in the calls a hook sees.
template <class Derived, class First, class... Rest>
class HostObject : public First, public Rest..., public ISupportErrorInfo {
public:
    explicit HostObject(std::unique_ptr<CallHook> hook) : hook_(std::move(hook)) {}
    virtual ~HostObject() = default;
    HostObject(const HostObject&) = delete;
    HostObject& operator=(const HostObject&) = delete;

    // The object's hook; null for none.
    CallHook* Hook() const { return hook_.get(); }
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

    // IDispatch: the host objects are called through their tables only.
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

    // ISupportErrorInfo: only a hook publishes error objects.
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) override {
        return hook_ ? hook_->SupportsErrorInfo(iid) : S_FALSE;
    }

protected:
    // Begins `operation` of `Interface` with `arguments` (see CallArgument) at the hook: S_OK to go
    // on, or the status to return. Without a hook the arguments are not even gathered.
    template <class Interface, class... Arguments>
    HRESULT EnterCall(const char* operation, const Arguments&... arguments) {
        if (!hook_)
            return S_OK;
        const std::array<CallArgument, sizeof...(Arguments)> gathered{CallArgument(arguments)...};
        return hook_->Enter(HostCall{Derived::kName, operation, __uuidof(Interface), gathered});
    }

    // The hook for an object this one makes.
    std::unique_ptr<CallHook> HookForMadeObject() const { return hook_ ? hook_->ForMadeObject() : nullptr; }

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
    std::unique_ptr<CallHook> hook_;
};

// Hands `text` to the caller in `out` as a new BSTR, or null when there is no text (a host that
// supplies nothing): E_POINTER without `out`, E_OUTOFMEMORY when the copy cannot be made.
HRESULT HandOut(const std::optional<OleString>& text, BSTR* out);
// The text of a BSTR the host is handed; empty for a null one.
OleString OwnText(BSTR text);

// A status as the platform's documentation writes it: "0x800A0005".
std::string Hex(HRESULT status);

} // namespace hostobjects
