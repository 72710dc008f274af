// The status failure: how the component's own code raises a failing status code.
//
// Code inside the component throws a StatusFailure carrying the 32-bit status (E_INVALIDARG,
// E_OUTOFMEMORY, or a failing status handed back by an inner operation). Nothing catches it on the
// way out except the edge of the host-called operation, which turns it into the status returned to
// the host.
#pragma once

#include <windows.h>

struct StatusFailure {
    HRESULT status;
};

// Raises `status` as a status failure. Callers pass failing (negative) statuses only.
[[noreturn]] inline void RaiseStatus(HRESULT status) {
    throw StatusFailure{status};
}
