// BSTR: a 32-bit byte count, the text, then a zero code unit; the pointer handed out points at the
// text.
#include <windows.h>

#include <testcontrols/allocation_faults.h>

#include <cstdlib>
#include <cstring>

namespace {

// Texts of 2 GB and more are refused, as a 32-bit process could never hold them anyway.
constexpr UINT kMaxBytes = 0x7FFFFFF0u;

// Room for the count, the text and a zero terminator that is whole even after an odd byte count.
BSTR Allocate(UINT bytes) {
    if (bytes > kMaxBytes) {
        return nullptr;
    }
    // Tests may refuse any allocation of the process, these included (testcontrols/allocation_faults.h).
    if (standin::AllocationRefused()) {
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(sizeof(uint32_t) + bytes + 3));
    if (block == nullptr) {
        return nullptr;
    }
    uint32_t count = bytes;
    std::memcpy(block, &count, sizeof count);
    std::memset(block + sizeof(uint32_t) + bytes, 0, 3);
    return reinterpret_cast<BSTR>(block + sizeof(uint32_t));
}

void* BlockOf(BSTR text) {
    return reinterpret_cast<unsigned char*>(text) - sizeof(uint32_t);
}

UINT Length(const OLECHAR* text) {
    UINT length = 0;
    while (text[length] != 0) {
        ++length;
    }
    return length;
}

} // namespace

BSTR WINAPI SysAllocStringLen(const OLECHAR* strIn, UINT ui) {
    if (ui > kMaxBytes / sizeof(OLECHAR)) {
        return nullptr;
    }
    BSTR result = Allocate(ui * sizeof(OLECHAR));
    if (result != nullptr && strIn != nullptr) {
        std::memcpy(result, strIn, ui * sizeof(OLECHAR));
    }
    return result;
}

BSTR WINAPI SysAllocString(const OLECHAR* psz) {
    if (psz == nullptr) {
        return nullptr;
    }
    return SysAllocStringLen(psz, Length(psz));
}

BSTR WINAPI SysAllocStringByteLen(LPCSTR psz, UINT len) {
    BSTR result = Allocate(len);
    if (result != nullptr && psz != nullptr) {
        std::memcpy(result, psz, len);
    }
    return result;
}

void WINAPI SysFreeString(BSTR bstrString) {
    if (bstrString != nullptr) {
        std::free(BlockOf(bstrString));
    }
}

UINT WINAPI SysStringByteLen(BSTR bstr) {
    if (bstr == nullptr) {
        return 0;
    }
    uint32_t count;
    std::memcpy(&count, BlockOf(bstr), sizeof count);
    return count;
}

UINT WINAPI SysStringLen(BSTR bstr) {
    return SysStringByteLen(bstr) / sizeof(OLECHAR);
}

INT WINAPI SysReAllocString(BSTR* pbstr, const OLECHAR* psz) {
    if (pbstr == nullptr) {
        return FALSE;
    }
    // A null source leaves no string at all, as on Windows.
    BSTR replacement = nullptr;
    if (psz != nullptr) {
        replacement = SysAllocString(psz);
        if (replacement == nullptr) {
            return FALSE;
        }
    }
    SysFreeString(*pbstr);
    *pbstr = replacement;
    return TRUE;
}

INT WINAPI SysReAllocStringLen(BSTR* pbstr, const OLECHAR* psz, unsigned int len) {
    if (pbstr == nullptr) {
        return FALSE;
    }
    BSTR old = *pbstr;
    BSTR replacement = SysAllocStringLen(nullptr, len);
    if (replacement == nullptr) {
        return FALSE;
    }
    // The text keeps what it had (up to the new length) unless another source is given; a source
    // inside the old text is read before the old text goes.
    const OLECHAR* source = psz;
    UINT available = len;
    if (old != nullptr) {
        UINT oldLength = SysStringLen(old);
        if (source == nullptr) {
            source = old;
        }
        if (source >= old && source <= old + oldLength) {
            UINT rest = static_cast<UINT>(old + oldLength - source);
            available = rest < len ? rest : len;
        }
    } else if (source == nullptr) {
        available = 0;
    }
    if (available > 0) {
        std::memmove(replacement, source, available * sizeof(OLECHAR));
    }
    std::memset(replacement + available, 0, (len - available) * sizeof(OLECHAR));
    SysFreeString(old);
    *pbstr = replacement;
    return TRUE;
}
