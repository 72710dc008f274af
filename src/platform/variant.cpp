// VARIANT handling: initialisation, clearing, copying, and conversion to VT_I4 (the one target the
// component converts to), with the results the platform gives.
#include <windows.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

enum class Use { Clear, Copy };

// The types a VARIANT may hold. VT_CLSID can be cleared but not copied; arrays and records are not
// handled by the stand-in.
bool IsValidType(VARTYPE vt, Use use) {
    if (vt & (VT_VECTOR | VT_RESERVED)) {
        return false;
    }
    VARTYPE base = vt & VT_TYPEMASK;
    if ((vt & VT_BYREF) && (base == VT_EMPTY || base == VT_NULL)) {
        return false;
    }
    if (base <= VT_DECIMAL || (base >= VT_I1 && base <= VT_UINT) || base == VT_RECORD) {
        return true;
    }
    return base == VT_CLSID && use == Use::Clear && !(vt & VT_BYREF);
}

bool IsUnsupported(VARTYPE vt) {
    return (vt & VT_ARRAY) || (vt & VT_TYPEMASK) == VT_RECORD;
}

// Rounds half to even, as the platform's conversions do, and refuses what does not fit.
HRESULT I4FromDouble(double value, LONG* result) {
    double rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0 && rounded <= 2147483647.0)) {
        return DISP_E_OVERFLOW;
    }
    *result = static_cast<LONG>(rounded);
    return S_OK;
}

HRESULT I4FromInt64(int64_t value, LONG* result) {
    if (value < INT32_MIN || value > INT32_MAX) {
        return DISP_E_OVERFLOW;
    }
    *result = static_cast<LONG>(value);
    return S_OK;
}

// Currency is a count of ten-thousandths.
HRESULT I4FromCurrency(LONGLONG value, LONG* result) {
    LONGLONG whole = value / 10000;
    LONGLONG rest = value % 10000;
    if (rest > 5000 || (rest == 5000 && (whole & 1))) {
        ++whole;
    } else if (rest < -5000 || (rest == -5000 && (whole & 1))) {
        --whole;
    }
    return I4FromInt64(whole, result);
}

bool IsBlank(OLECHAR c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r' || c == 0x00A0 ||
           c == 0x3000;
}

bool IsDigit(OLECHAR c) {
    return c >= u'0' && c <= u'9';
}

int DigitValue(OLECHAR c, int radix) {
    int value = -1;
    if (c >= u'0' && c <= u'9') {
        value = c - u'0';
    } else if (c >= u'a' && c <= u'f') {
        value = c - u'a' + 10;
    } else if (c >= u'A' && c <= u'F') {
        value = c - u'A' + 10;
    }
    return value >= 0 && value < radix ? value : -1;
}

// Numeric text in the platform's (English) conventions: blanks around, a sign before or after the
// number or parentheses around it, digits with "," group separators, a "." fraction and an exponent;
// or "&H" (hexadecimal) and "&O" (octal) followed by digits, whose 32-bit pattern is the value.
HRESULT I4FromText(BSTR text, LONG* result) {
    if (text == nullptr) {
        return DISP_E_TYPEMISMATCH;
    }
    const OLECHAR* p = text;
    const OLECHAR* end = text + SysStringLen(text);
    // The text ends at its first zero code unit, as the platform reads it.
    for (const OLECHAR* q = p; q < end; ++q) {
        if (*q == 0) {
            end = q;
            break;
        }
    }
    while (p < end && IsBlank(*p)) {
        ++p;
    }
    while (end > p && IsBlank(end[-1])) {
        --end;
    }
    if (end - p >= 2 && p[0] == u'&' && (p[1] == u'H' || p[1] == u'h' || p[1] == u'O' || p[1] == u'o')) {
        int radix = (p[1] == u'H' || p[1] == u'h') ? 16 : 8;
        p += 2;
        if (p == end) {
            return DISP_E_TYPEMISMATCH;
        }
        uint64_t value = 0;
        for (; p < end; ++p) {
            int digit = DigitValue(*p, radix);
            if (digit < 0) {
                return DISP_E_TYPEMISMATCH;
            }
            value = value * radix + static_cast<uint64_t>(digit);
            if (value > 0xFFFFFFFFu) {
                return DISP_E_OVERFLOW;
            }
        }
        *result = static_cast<LONG>(static_cast<uint32_t>(value));
        return S_OK;
    }

    bool negative = false;
    bool signSeen = false;
    bool parentheses = false;
    if (p < end && *p == u'(') {
        if (end[-1] != u')') {
            return DISP_E_TYPEMISMATCH;
        }
        parentheses = true;
        negative = true;
        ++p;
        --end;
    } else if (p < end && (*p == u'+' || *p == u'-')) {
        negative = *p == u'-';
        signSeen = true;
        ++p;
        while (p < end && IsBlank(*p)) {
            ++p;
        }
    }
    if (!parentheses && !signSeen && end > p && (end[-1] == u'+' || end[-1] == u'-')) {
        negative = end[-1] == u'-';
        --end;
        while (end > p && IsBlank(end[-1])) {
            --end;
        }
    }

    std::string number = negative ? "-" : "";
    bool digits = false;
    for (; p < end && (IsDigit(*p) || (*p == u',' && digits)); ++p) {
        if (*p != u',') {
            number += static_cast<char>(*p);
            digits = true;
        }
    }
    if (p < end && *p == u'.') {
        number += '.';
        for (++p; p < end && IsDigit(*p); ++p) {
            number += static_cast<char>(*p);
            digits = true;
        }
    }
    if (!digits) {
        return DISP_E_TYPEMISMATCH;
    }
    if (p < end && (*p == u'e' || *p == u'E')) {
        number += 'e';
        ++p;
        if (p < end && (*p == u'+' || *p == u'-')) {
            number += static_cast<char>(*p++);
        }
        if (p == end || !IsDigit(*p)) {
            return DISP_E_TYPEMISMATCH;
        }
        for (; p < end && IsDigit(*p); ++p) {
            number += static_cast<char>(*p);
        }
    }
    if (p != end) {
        return DISP_E_TYPEMISMATCH;
    }
    return I4FromDouble(std::strtod(number.c_str(), nullptr), result);
}

HRESULT ToI4(const VARIANT& source, USHORT flags, LONG* result, int depth);

// An object converts through its default member, read as a property.
HRESULT I4FromDispatch(IDispatch* object, USHORT flags, LONG* result, int depth) {
    if (object == nullptr) {
        return DISP_E_BADVARTYPE;
    }
    if ((flags & VARIANT_NOVALUEPROP) || depth > 8) {
        return DISP_E_TYPEMISMATCH;
    }
    DISPPARAMS noArguments = {nullptr, nullptr, 0, 0};
    VARIANT value;
    VariantInit(&value);
    HRESULT hr = object->Invoke(DISPID_VALUE, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                                &noArguments, &value, nullptr, nullptr);
    if (FAILED(hr)) {
        VariantClear(&value);
        return DISP_E_TYPEMISMATCH;
    }
    hr = ToI4(value, flags, result, depth + 1);
    VariantClear(&value);
    return hr;
}

HRESULT ToI4(const VARIANT& source, USHORT flags, LONG* result, int depth) {
    VARTYPE vt = source.vt;
    bool byRef = (vt & VT_BYREF) != 0;
    switch (vt & ~VT_BYREF) {
    case VT_EMPTY:
        *result = 0;
        return S_OK;
    case VT_I1:
        *result = byRef ? *source.pcVal : source.cVal;
        return S_OK;
    case VT_I2:
        *result = byRef ? *source.piVal : source.iVal;
        return S_OK;
    case VT_I4:
        *result = byRef ? *source.plVal : source.lVal;
        return S_OK;
    case VT_INT:
        *result = byRef ? *source.pintVal : source.intVal;
        return S_OK;
    case VT_UI1:
        *result = byRef ? *source.pbVal : source.bVal;
        return S_OK;
    case VT_UI2:
        *result = byRef ? *source.puiVal : source.uiVal;
        return S_OK;
    // The platform carries an unsigned 32-bit value over bit for bit.
    case VT_UI4:
        *result = static_cast<LONG>(byRef ? *source.pulVal : source.ulVal);
        return S_OK;
    case VT_UINT:
        *result = static_cast<LONG>(byRef ? *source.puintVal : source.uintVal);
        return S_OK;
    case VT_I8:
        return I4FromInt64(byRef ? *source.pllVal : source.llVal, result);
    case VT_UI8: {
        ULONGLONG value = byRef ? *source.pullVal : source.ullVal;
        return value > INT32_MAX ? DISP_E_OVERFLOW : I4FromInt64(static_cast<int64_t>(value), result);
    }
    case VT_R4:
        return I4FromDouble(byRef ? *source.pfltVal : source.fltVal, result);
    case VT_R8:
        return I4FromDouble(byRef ? *source.pdblVal : source.dblVal, result);
    case VT_DATE:
        return I4FromDouble(byRef ? *source.pdate : source.date, result);
    case VT_CY:
        return I4FromCurrency(byRef ? source.pcyVal->int64 : source.cyVal.int64, result);
    case VT_BOOL:
        *result = byRef ? *source.pboolVal : source.boolVal;
        return S_OK;
    case VT_BSTR:
        return I4FromText(byRef ? *source.pbstrVal : source.bstrVal, result);
    case VT_DISPATCH:
        return I4FromDispatch(byRef ? *source.ppdispVal : source.pdispVal, flags, result, depth);
    case VT_VARIANT: {
        if (!byRef || source.pvarVal == nullptr) {
            return DISP_E_TYPEMISMATCH;
        }
        const VARIANT& inner = *source.pvarVal;
        if (inner.vt == (VT_VARIANT | VT_BYREF)) {
            return E_INVALIDARG;
        }
        if (!IsValidType(inner.vt, Use::Copy)) {
            return DISP_E_BADVARTYPE;
        }
        return ToI4(inner, flags, result, depth);
    }
    case VT_DECIMAL:
        return E_NOTIMPL;
    default:
        return DISP_E_TYPEMISMATCH;
    }
}

} // namespace

void WINAPI VariantInit(VARIANTARG* pvarg) {
    if (pvarg != nullptr) {
        std::memset(pvarg, 0, sizeof *pvarg);
        pvarg->vt = VT_EMPTY;
    }
}

HRESULT WINAPI VariantClear(VARIANTARG* pvarg) {
    if (pvarg == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(pvarg->vt, Use::Clear)) {
        return DISP_E_BADVARTYPE;
    }
    if (!(pvarg->vt & VT_BYREF)) {
        if (IsUnsupported(pvarg->vt)) {
            return E_NOTIMPL;
        }
        switch (pvarg->vt) {
        case VT_BSTR:
            SysFreeString(pvarg->bstrVal);
            break;
        case VT_DISPATCH:
        case VT_UNKNOWN:
            if (pvarg->punkVal != nullptr) {
                pvarg->punkVal->Release();
            }
            break;
        default:
            break;
        }
    }
    pvarg->vt = VT_EMPTY;
    return S_OK;
}

HRESULT WINAPI VariantCopy(VARIANTARG* pvargDest, VARIANTARG* pvargSrc) {
    if (pvargDest == nullptr || pvargSrc == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(pvargSrc->vt, Use::Copy)) {
        return DISP_E_BADVARTYPE;
    }
    if (pvargDest == pvargSrc) {
        return S_OK;
    }
    if (!(pvargSrc->vt & VT_BYREF) && IsUnsupported(pvargSrc->vt)) {
        return E_NOTIMPL;
    }
    HRESULT hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        return hr;
    }
    *pvargDest = *pvargSrc;
    if (pvargSrc->vt & VT_BYREF) {
        return S_OK;
    }
    switch (pvargSrc->vt) {
    case VT_BSTR:
        // A null text is copied as a new empty text, as the platform does.
        pvargDest->bstrVal = SysAllocStringByteLen(reinterpret_cast<LPCSTR>(pvargSrc->bstrVal),
                                                   SysStringByteLen(pvargSrc->bstrVal));
        if (pvargDest->bstrVal == nullptr) {
            pvargDest->vt = VT_EMPTY;
            return E_OUTOFMEMORY;
        }
        break;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        if (pvargDest->punkVal != nullptr) {
            pvargDest->punkVal->AddRef();
        }
        break;
    default:
        break;
    }
    return S_OK;
}

HRESULT WINAPI VariantChangeType(VARIANTARG* pvargDest, VARIANTARG* pvarSrc, USHORT wFlags, VARTYPE vt) {
    if (pvargDest == nullptr || pvarSrc == nullptr) {
        return E_INVALIDARG;
    }
    if (!IsValidType(pvarSrc->vt, Use::Copy) || !IsValidType(vt & ~VT_BYREF, Use::Copy)) {
        return DISP_E_BADVARTYPE;
    }
    if (vt & (VT_BYREF | VT_ARRAY)) {
        return DISP_E_TYPEMISMATCH;
    }
    if (!IsValidType(pvargDest->vt, Use::Clear)) {
        return DISP_E_BADVARTYPE;
    }

    VARIANT converted;
    VariantInit(&converted);
    HRESULT hr = S_OK;
    if (vt == pvarSrc->vt) {
        hr = VariantCopy(&converted, pvarSrc);
    } else if (vt == VT_EMPTY || vt == VT_NULL) {
        converted.vt = vt;
    } else if (vt == VT_I4) {
        hr = ToI4(*pvarSrc, wFlags, &converted.lVal, 0);
        if (SUCCEEDED(hr)) {
            converted.vt = VT_I4;
        }
    } else {
        hr = E_NOTIMPL;
    }
    if (FAILED(hr)) {
        return hr;
    }
    // The source may be the destination itself: it is cleared only once the result is made.
    hr = VariantClear(pvargDest);
    if (FAILED(hr)) {
        VariantClear(&converted);
        return hr;
    }
    *pvargDest = converted;
    return S_OK;
}
