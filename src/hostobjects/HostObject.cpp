#include "hostobjects/HostObject.h"

#include <cstdio>

namespace hostobjects {

HRESULT HandOut(const std::optional<OleString>& text, BSTR* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!text)
        return S_OK;
    *out = SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
    return *out ? S_OK : E_OUTOFMEMORY;
}

OleString OwnText(BSTR text) {
    return text ? OleString(text, SysStringLen(text)) : OleString();
}

std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace hostobjects
