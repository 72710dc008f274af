// How every operation that the host calls on the component reports failure.
//
// Inside an operation, failures are raised as exceptions of three kinds:
//   HostCallFailure  a call into a host object failed (or a host object whose creation failed was
//                    used); raised by HostCall below, carrying the host's status and, when the host
//                    reported one for the interface called, its error object.
//   StatusFailure    the component's own failing status (support/StatusError.h, RaiseStatus).
//   anything else    the run-time's own failures (std::bad_alloc and the like).
// The operation's body runs through OperationEdge, the one place where they are caught and turned
// into the status returned to the host, with a short description published as the thread's error
// object for status failures. No exception ever leaves an operation.
//
// A typical operation:
//
//   HRESULT STDMETHODCALLTYPE CThing::get_Name(BSTR* name) noexcept {
//       return OperationEdge([&] {
//           RequireOutParameters(name);
//           *name = ...;
//       });
//   }
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <type_traits>
#include <utility>

#include "support/ComPtr.h"
#include "support/StatusError.h"

// A failed call into a host object. The host's status never reaches the host: the edge gives
// DISP_E_EXCEPTION and publishes nothing; the host's error object, when one was taken, is released
// with the failure.
class HostCallFailure {
public:
    HostCallFailure(HRESULT status, ComPtr<IErrorInfo> errorInfo) noexcept
        : m_status(status), m_errorInfo(std::move(errorInfo)) {}

    HRESULT Status() const noexcept { return m_status; }
    // The host's error object for the failed call, or null when the host reported none.
    IErrorInfo* ErrorInfo() const noexcept { return m_errorInfo.Get(); }

private:
    HRESULT m_status;
    ComPtr<IErrorInfo> m_errorInfo;
};

// The descriptions published for status failures, searched in order. A status at position p is
// reported as 0x800A0000 | (0xFFFE - p); a status not in the table as position 0.
struct StatusDescription {
    HRESULT status;
    const OLECHAR* description;
};
inline constexpr StatusDescription StatusDescriptions[] = {
    {E_UNEXPECTED, OLESTR("Unexpected result")},        {E_OUTOFMEMORY, OLESTR("Out of Memory")},
    {E_INVALIDARG, OLESTR("Invalid argument")},         {E_NOTIMPL, OLESTR("Not implemented")},
    {E_NOINTERFACE, OLESTR("Interface not supported")},
};

// Publishes the description of a status failure as the thread's error object and gives the status
// to return. DISP_E_EXCEPTION and statuses already in facility 10 (reported by an inner operation,
// whose description stays in place) pass through unchanged and publish nothing; so does any status
// when the error object cannot be created.
HRESULT ReportStatusError(HRESULT status) noexcept;

// The result of the failure being handled; call only inside a catch block.
HRESULT ResultOfCaughtFailure() noexcept;

// Runs the body of a host-called operation and gives the operation's result: S_OK when a body
// returning nothing completes, the body's own status when it returns one, otherwise the result of
// the failure that left it:
//   HostCallFailure        DISP_E_EXCEPTION, nothing published
//   StatusFailure s        ReportStatusError(s)
//   anything else          E_UNEXPECTED, nothing published
template <class Body> HRESULT OperationEdge(Body&& body) noexcept {
    try {
        if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
            body();
            return S_OK;
        } else {
            static_assert(std::is_same_v<std::invoke_result_t<Body&>, HRESULT>,
                          "an operation body gives nothing or its own HRESULT");
            return body();
        }
    } catch (...) {
        return ResultOfCaughtFailure();
    }
}

// Raises E_INVALIDARG when any of the operation's out-parameters is null. Operations call it before
// doing anything else.
template <class... Pointers> void RequireOutParameters(Pointers*... out) {
    // Written without a comparison: clang takes the parentheses a fold of one pointer expands to
    // for a mistyped assignment.
    if ((... || !out))
        RaiseStatus(E_INVALIDARG);
}

// The host-call layer's failure paths. A host object that is missing (its creation failed) fails
// with E_POINTER and no error object; a failing call takes the host's error object when the host
// says (ISupportErrorInfo) that it reports error information for `calledInterface`.
[[noreturn]] void RaiseMissingHostObject();
[[noreturn]] void RaiseHostCallFailure(IUnknown* host, REFIID calledInterface, HRESULT status);

// The checked call of one host operation: `call` makes the call through `host` and gives its
// status. A missing host object or a failing status raises a HostCallFailure; any other status is
// given back unchanged.
//
//   HostCall(config, __uuidof(ITarqBankConfiguration), [&] { return config->ConfigureBank(name, 3); });
//
// The form without an interface identifier takes that of the pointer's own interface, which is
// right whenever the operation is declared by that interface and not by a base of it.
template <class Interface, class Call>
HRESULT HostCall(Interface* host, REFIID calledInterface, Call&& call) {
    if (host == nullptr)
        RaiseMissingHostObject();
    HRESULT status = call();
    if (FAILED(status))
        RaiseHostCallFailure(static_cast<IUnknown*>(host), calledInterface, status);
    return status;
}
template <class Interface, class Call> HRESULT HostCall(Interface* host, Call&& call) {
    return HostCall(host, __uuidof(Interface), std::forward<Call>(call));
}
template <class Interface, class Call>
HRESULT HostCall(const ComPtr<Interface>& host, REFIID calledInterface, Call&& call) {
    return HostCall(host.Get(), calledInterface, std::forward<Call>(call));
}
template <class Interface, class Call> HRESULT HostCall(const ComPtr<Interface>& host, Call&& call) {
    return HostCall(host.Get(), __uuidof(Interface), std::forward<Call>(call));
}

// ISupportErrorInfo of a class whose own component interface is `Interface`: error information
// is reported for that interface only. A standard operation: it publishes nothing.
template <class Interface> class SupportErrorInfoImpl : public ISupportErrorInfo {
public:
    HRESULT STDMETHODCALLTYPE InterfaceSupportsErrorInfo(REFIID iid) noexcept override {
        return IsEqualIID(iid, __uuidof(Interface)) ? S_OK : S_FALSE;
    }
};
