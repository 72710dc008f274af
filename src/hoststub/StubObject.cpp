#include "hoststub/StubObject.h"

#include <cstdio>

namespace hoststub {

std::vector<std::string> CallLog::Matching(const std::string& prefix) const {
    std::vector<std::string> found;
    for (const std::string& call : calls_) {
        if (call.compare(0, prefix.size(), prefix) == 0)
            found.push_back(call);
    }
    return found;
}

void StubState::Fail(const std::string& operation, Failure failure, int fromCall, int count) {
    plans_[operation] = Plan{std::move(failure), fromCall, count};
}

HRESULT StubState::Enter(const std::string& operation, REFIID calledInterface) {
    int call = ++callCounts_[operation];
    auto found = plans_.find(operation);
    if (found == plans_.end())
        return S_OK;
    const Plan& plan = found->second;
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
    std::snprintf(text, sizeof text, "%.17g", value);
    return text;
}

LONG& LiveStubCounter() {
    static LONG live = 0;
    return live;
}

LONG LiveStubObjects() {
    return LiveStubCounter();
}

BSTR CopyText(const OleString* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text->data(), static_cast<UINT>(text->size()));
}

} // namespace hoststub
