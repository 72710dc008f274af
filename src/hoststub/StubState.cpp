#include "hoststub/StubState.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <variant>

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

namespace {

// Counted atomically: the objects of two apartments live on two threads.
std::atomic<LONG>& LiveStubCounter() {
    static std::atomic<LONG> live{0};
    return live;
}

// One argument of a logged call: written into a full log's text, folded into a quiet log's digest.
// A wide text is written in double quotes (<null> for none), a number as FormatDouble or
// std::to_string writes it, a variant as "VT_I4 7" ("vt 8" for another type, <null> for none), an
// 8-bit text as it stands, a bank name buffer as BankNameText writes it.
struct ArgumentWriter {
    std::string& call;

    void operator()(const OLECHAR* text) const { call += QuotedText(text); }
    void operator()(double value) const { call += FormatDouble(value); }
    void operator()(LONG value) const { call += std::to_string(value); }
    void operator()(const VARIANT* value) const {
        if (!value)
            call += "<null>";
        else if (value->vt == VT_I4)
            call += "VT_I4 " + std::to_string(value->lVal);
        else
            call += "vt " + std::to_string(value->vt);
    }
    void operator()(const char* text) const { call += text; }
    void operator()(const hostobjects::TextBuffer& buffer) const {
        call += BankNameText(buffer.text, buffer.size);
    }
};

struct ArgumentFolder {
    CallLog& log;

    void operator()(const OLECHAR* text) const {
        if (!text) {
            log.Fold(~std::uint64_t(0));
            return;
        }
        // Up to the first zero unit, as the full log's text shows it.
        size_t length = 0;
        while (text[length] != 0)
            ++length;
        log.FoldBytes(text, length * sizeof(OLECHAR));
    }
    void operator()(double value) const {
        std::uint64_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        log.Fold(bits);
    }
    void operator()(LONG value) const { log.Fold(static_cast<std::uint32_t>(value)); }
    void operator()(const VARIANT* value) const {
        if (!value) {
            log.Fold(~std::uint64_t(0));
            return;
        }
        log.Fold(value->vt);
        if (value->vt == VT_I4)
            log.Fold(static_cast<std::uint32_t>(value->lVal));
    }
    void operator()(const char* text) const { log.FoldText(text); }
    void operator()(const hostobjects::TextBuffer& buffer) const {
        log.FoldText(BankNameText(buffer.text, buffer.size).c_str());
    }
};

} // namespace

StubState::StubState(std::shared_ptr<CallLog> log)
    : log_(log ? std::move(log) : std::make_shared<CallLog>()) {
    ++LiveStubCounter();
}

StubState::~StubState() {
    --LiveStubCounter();
}

void StubState::Fail(const std::string& operation, Failure failure, int fromCall, int count) {
    plans_[operation] = Plan{std::move(failure), fromCall, count};
}

void StubState::FailMadeObjects(const std::string& operation, Failure failure, int fromCall, int count) {
    madeObjectPlans_[operation] = Plan{std::move(failure), fromCall, count};
}

std::unique_ptr<hostobjects::CallHook> StubState::ForMadeObject() {
    auto made = std::make_unique<StubState>(log_);
    made->plans_ = madeObjectPlans_;
    return made;
}

void StubState::Record(const hostobjects::HostCall& call) {
    CallLog& log = *log_;
    if (log.Quiet()) {
        // The names are the host objects' own literals: within one process each is told by its
        // address, which costs less to fold than its text.
        log.BeginQuietCall();
        log.Fold(reinterpret_cast<std::uintptr_t>(call.object));
        log.Fold(reinterpret_cast<std::uintptr_t>(call.operation));
        for (const hostobjects::CallArgument& argument : call.arguments)
            std::visit(ArgumentFolder{log}, argument);
        return;
    }
    std::string text(call.object);
    text += '.';
    text += call.operation;
    text += '(';
    const char* separator = "";
    for (const hostobjects::CallArgument& argument : call.arguments) {
        text += separator;
        std::visit(ArgumentWriter{text}, argument);
        separator = ", ";
    }
    text += ')';
    log.Add(std::move(text));
}

HRESULT StubState::Enter(const hostobjects::HostCall& call) {
    Record(call);
    if (plans_.empty() && log_->Quiet())
        return S_OK;
    int number = ++callCounts_[call.operation];
    auto found = plans_.find(call.operation);
    if (found == plans_.end())
        return S_OK;
    const Plan& plan = found->second;
    if (number < plan.fromCall || (plan.count > 0 && number >= plan.fromCall + plan.count))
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
        errorInfoInterfaces_.push_back(call.calledInterface);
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

std::string QuotedText(const OLECHAR* text) {
    if (!text)
        return "<null>";
    // Appended piece by piece: GCC 12 at -O3 warns falsely about the temporaries of operator+.
    std::string quoted(1, '"');
    quoted.append(Narrow(text));
    quoted.push_back('"');
    return quoted;
}

std::string BankNameText(const char* bankName, size_t size) {
    if (!bankName)
        return "<null>";
    size_t length = ::strnlen(bankName, size);
    // Appended piece by piece: GCC 12 at -O3 warns falsely about the temporaries of operator+.
    std::string text(1, '"');
    text.append(bankName, length);
    text.push_back('"');
    size_t nonZero = length;
    while (nonZero < size && bankName[nonZero] == '\0')
        ++nonZero;
    if (length == size)
        text.append(" not terminated within ");
    else if (nonZero < size)
        text.append(" not zero-filled at ");
    else
        text.append(" zero-filled to ");
    text.append(std::to_string(nonZero < size ? nonZero : size));
    return text;
}

OleString Wide(std::string_view text) {
    OleString wide(text.size(), 0);
    for (size_t i = 0; i < text.size(); ++i)
        wide[i] = static_cast<OLECHAR>(static_cast<unsigned char>(text[i]));
    return wide;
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

LONG LiveStubObjects() {
    return LiveStubCounter();
}

} // namespace hoststub
