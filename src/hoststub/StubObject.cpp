#include "hoststub/StubObject.h"

#include <cstdio>
#include <cstring>

namespace hoststub {

void CallLog::Add(std::string call) {
    if (quiet_) {
        BeginQuietCall();
        FoldText(call.c_str());
    } else {
        calls_.push_back(std::move(call));
    }
}

void CallLog::Clear() {
    calls_.clear();
    quietCalls_ = 0;
    digest_ = 0;
}

void CallLog::FoldText(const char* text) {
    FoldBytes(text, std::strlen(text));
}

void CallLog::FoldBytes(const void* bytes, size_t size) {
    // Eight bytes at a time: the digest must stay cheap next to the calls it stands for.
    const auto* at = static_cast<const unsigned char*>(bytes);
    // The length goes first because the last word is filled up with zeros: without it, "ab" and
    // "ab" followed by a zero byte would fold alike. Eleven bytes fold as the length 11, one full
    // word and one word holding the last three.
    Fold(size);
    for (; size >= 8; at += 8, size -= 8) {
        std::uint64_t word;
        std::memcpy(&word, at, 8);
        Fold(word);
    }
    if (size > 0) {
        std::uint64_t word = 0;
        std::memcpy(&word, at, size);
        Fold(word);
    }
}

std::vector<std::string> CallLog::Matching(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls_) {
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    }
    return found;
}

void StubState::Fail(const std::string& operation, Failure failure, int fromCall, int count) {
    // Replaces the operation's earlier plan but leaves its call count alone, so on a full log
    // fromCall also counts the calls made before Fail.
    plans_[operation] = Plan{std::move(failure), fromCall, count};
}

HRESULT StubState::Enter(const char* operation, REFIID calledInterface) {
    if (plans_.empty() && log_->Quiet())
        return S_OK;
    int call = ++callCounts_[operation];
    auto found = plans_.find(operation);
    if (found == plans_.end())
        return S_OK;
    const Plan& plan = found->second;
    // With fromCall 2 and count 3, calls 2, 3 and 4 fail and call 5 goes through again; a count of
    // 0 leaves out the upper bound.
    if (call < plan.fromCall || (plan.count > 0 && call >= plan.fromCall + plan.count))
        return S_OK;
    if (plan.failure.withErrorInfo) {
        ICreateErrorInfo* create = nullptr;
        if (SUCCEEDED(CreateErrorInfo(&create))) {
            create->SetDescription(const_cast<LPOLESTR>(plan.failure.description.c_str()));
            IErrorInfo* info = nullptr;
            if (SUCCEEDED(create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info)))) {
                SetErrorInfo(0, info);
                info->Release();
            }
            create->Release();
        }
        errorInfoInterfaces_.push_back(calledInterface);
    }
    return plan.failure.status;
}

HRESULT StubState::SupportsErrorInfo(REFIID iid) const {
    for (const IID& supported : errorInfoInterfaces_) {
        if (IsEqualIID(supported, iid))
            return S_OK;
    }
    return S_FALSE;
}

OleString Wide(std::string_view text) {
    // The step through unsigned char keeps a byte above 0x7F from being sign-extended where char
    // is signed: 0xE9 becomes 0x00E9, not 0xFFE9.
    OleString wide(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
    return wide;
}

std::string Hex(HRESULT status) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(status));
    return text;
}

std::string Narrow(const OLECHAR* text) {
    if (!text)
        return "<null>";
    std::string narrow;
    for (; *text; ++text) {
        auto unit = static_cast<unsigned>(*text);
        if (unit >= 0x20 && unit < 0x7F) {
            narrow += static_cast<char>(unit);
        } else {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\u%04X", unit & 0xFFFFu);
            narrow += escaped;
        }
    }
    return narrow;
}

std::string FormatDouble(double value) {
    char text[32];
    // Seventeen significant digits tell any two different finite doubles apart; 0.1 is written
    // 0.10000000000000001.
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

void WriteArgument(std::string& call, const OLECHAR* text) {
    if (!text) {
        call += "<null>";
        return;
    }
    call += '"';
    call += Narrow(text);
    call += '"';
}

void WriteArgument(std::string& call, double value) {
    call += FormatDouble(value);
}

void WriteArgument(std::string& call, LONG value) {
    call += std::to_string(value);
}

void WriteArgument(std::string& call, const VARIANT* value) {
    if (!value)
        call += "<null>";
    else if (value->vt == VT_I4)
        call += "VT_I4 " + std::to_string(value->lVal);
    else
        call += "vt " + std::to_string(value->vt);
}

void WriteArgument(std::string& call, const char* text) {
    call += text;
}

void FoldArgument(CallLog& log, const OLECHAR* text) {
    if (!text) {
        // All ones marks a null text; an empty one folds its length 0 instead, so the two differ.
        log.Fold(~std::uint64_t(0));
        return;
    }
    // Up to the first zero unit, as the full log's text shows it.
    size_t length = 0;
    while (text[length] != 0)
        ++length;
    log.FoldBytes(text, length * sizeof(OLECHAR));
}

void FoldArgument(CallLog& log, double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    log.Fold(bits);
}

void FoldArgument(CallLog& log, LONG value) {
    // Widened without sign, -1 folds as 0xFFFFFFFF and cannot be taken for the all-ones mark of a
    // null argument.
    log.Fold(static_cast<std::uint32_t>(value));
}

void FoldArgument(CallLog& log, const VARIANT* value) {
    if (!value) {
        log.Fold(~std::uint64_t(0));
        return;
    }
    log.Fold(value->vt);
    if (value->vt == VT_I4)
        log.Fold(static_cast<std::uint32_t>(value->lVal));
}

void FoldArgument(CallLog& log, const char* text) {
    log.FoldText(text);
}

std::atomic<LONG>& LiveStubCounter() {
    static std::atomic<LONG> live{0};
    return live;
}

LONG LiveStubObjects() {
    return LiveStubCounter();
}

BSTR CopyText(const OleString* text) {
    if (!text)
        return nullptr;
    // Copied by length, so zeros inside the text are kept and an empty text gives an empty BSTR
    // rather than null. The caller frees it with SysFreeString.
    return SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
}

} // namespace hoststub
