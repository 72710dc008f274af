/*
 * Names the bank, reports its version and passes configuration to the host, each operation inside
 * OperationEdge.
 */
#include "component/Bank.h"

#include "hostcall/Configuration.h"
#include "support/CString.h"

CBank::CBank() {
    SetName("DORV Net");
}

HRESULT STDMETHODCALLTYPE CBank::get_Version(LONG* version) noexcept {
    return OperationEdge([&] {
        // Must come before the write through the pointer.
        RequireOutParameters(version);
        *version = 1;
    });
}

HRESULT STDMETHODCALLTYPE CBank::Configure([[maybe_unused]] LONG value) noexcept {
    return OperationEdge([&] { ConfigureBankInHost(); });
}
