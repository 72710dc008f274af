#include "hostobjects/HostObject.h"

#include <cstdio>

namespace hostobjects {

BSTR CopyText(const OleString* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
}

std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

} // namespace hostobjects
