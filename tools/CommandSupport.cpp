#include "CommandSupport.h"

#include "CommandLine.h"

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

hostobjects::OleString FromUtf8(const std::string& text) {
    hostobjects::OleString wide;
    for (size_t i = 0; i < text.size();) {
        auto c = static_cast<unsigned char>(text[i]);
        int extra = c < 0x80 ? 0 : c < 0xE0 ? 1 : c < 0xF0 ? 2 : 3;
        unsigned long code = extra == 0 ? c : c & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k)
            code = (code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        i += static_cast<size_t>(extra) + 1;
        if (code >= 0x10000) {
            code -= 0x10000;
            wide.push_back(static_cast<OLECHAR>(0xD800 + (code >> 10)));
            wide.push_back(static_cast<OLECHAR>(0xDC00 + (code & 0x3FF)));
        } else {
            wide.push_back(static_cast<OLECHAR>(code));
        }
    }
    return wide;
}

std::pair<std::string, std::string> ParseAccount(const std::string& text) {
    size_t colon = text.find(':');
    if (colon == std::string::npos)
        throw UsageError("--account \"" + text + "\" is not of the form SORTCODE:ACCOUNTNO");
    return {text.substr(0, colon), text.substr(colon + 1)};
}

} // namespace dorvnet
