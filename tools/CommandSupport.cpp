#include "CommandSupport.h"

#include <cstdio>

namespace dorvnet {

std::string ToUtf8(const OLECHAR* text) {
    std::string out;
    if (!text)
        return out;
    for (; *text; ++text) {
        unsigned long code = static_cast<unsigned long>(*text) & 0xFFFF;
        if (code >= 0xD800 && code < 0xDC00 && (text[1] & 0xFC00) == 0xDC00) {
            code =
                0x10000 + ((code - 0xD800) << 10) + ((static_cast<unsigned long>(text[1]) & 0xFFFF) - 0xDC00);
            ++text;
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

void Check(HRESULT hr, const char* what) {
    if (FAILED(hr))
        throw HostError(std::string(what) + " failed with " + Hex(hr));
}

ComPtr<ITarqBank> OpenBank(const ComponentModule& module) {
    ComPtr<ITarqBank> bank;
    Check(module.Create(CLSID_Bank, __uuidof(ITarqBank), bank.PutVoid()), "creating the bank");
    return bank;
}

std::string FormatDay(std::chrono::year_month_day day) {
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(day.year()),
                  static_cast<unsigned>(day.month()), static_cast<unsigned>(day.day()));
    return text;
}

} // namespace dorvnet
