// The test double's controls over the host objects (src/hostobjects): the hook that records every
// host operation the component calls, with its arguments, in a call log that can be shared by
// several objects (so a test can assert the order of calls across a batch and its items), that
// makes any operation fail with a chosen status, with or without an error object, the way a real
// host reports failures, and that counts the objects alive.
#pragma once

#include <ole2.h>
#include <oleauto.h>

#include <cstdint>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "hostobjects/HostObject.h"

namespace hoststub {

using hostobjects::OleString;

// The ordered record of host operations called, shared by the objects of one scenario.
//
// A full log (the default) keeps each call as its text, "Name.Operation(arguments)". A quiet log,
// for benchmarks, keeps no text and so does not grow with the number of calls: it counts the calls
// and folds each one (object name, operation and argument values, in order) into a 64-bit digest,
// so that two runs of the same process can still be shown to have made the same calls with the
// same arguments (digests are not comparable across processes). The
// objects' states then also skip the per-operation call counting that only failure plans need (see
// StubState::Enter).
class CallLog {
public:
    enum class Kind { Full, Quiet };

    CallLog() = default;
    explicit CallLog(Kind kind) : quiet_(kind == Kind::Quiet) {}

    bool Quiet() const { return quiet_; }

    // A full log keeps the text; a quiet one folds it into the digest.
    void Add(std::string call);
    // Only the full log keeps texts: a quiet log's list stays empty.
    const std::vector<std::string>& Calls() const { return calls_; }
    void Clear();
    // The calls whose text starts with `prefix`, in order.
    std::vector<std::string> Matching(const std::string& prefix) const;

    // The number of calls recorded, and (quiet log only) the digest of them all; 0 for an empty log.
    size_t CallCount() const { return quiet_ ? quietCalls_ : calls_.size(); }
    std::uint64_t Digest() const { return digest_; }

    // Quiet log: starts the next call, then folds in its parts one by one.
    void BeginQuietCall() {
        ++quietCalls_;
        Fold(0x9E3779B97F4A7C15u);
    }
    void Fold(std::uint64_t value) { digest_ = (digest_ ^ value) * 0x100000001B3u + (digest_ >> 29); }
    void FoldText(const char* text);
    void FoldBytes(const void* bytes, size_t size);

private:
    bool quiet_ = false;
    std::vector<std::string> calls_;
    size_t quietCalls_ = 0;
    std::uint64_t digest_ = 0;
};

// How an operation is to fail.
struct Failure {
    HRESULT status = E_FAIL;
    // When set, the object publishes an error object with this description before failing, and
    // answers ISupportErrorInfo for the interface called.
    bool withErrorInfo = false;
    OleString description = OLESTR("host failure");
};

// The hook of one host object: logs each call as "Name.Operation(arguments)" and applies the failure
// plan for the operation, FailureFor("Item") being consulted by the operation named "Item" before it
// does anything. Counted among the live objects for as long as it lives, that is as long as its
// object does.
class StubState final : public hostobjects::CallHook {
public:
    // A null log gives the state a log of its own.
    explicit StubState(std::shared_ptr<CallLog> log);
    ~StubState() override;
    StubState(const StubState&) = delete;
    StubState& operator=(const StubState&) = delete;

    const std::shared_ptr<CallLog>& Log() const { return log_; }

    // Makes `operation` fail from its `fromCall`-th call on (1 = the first call), `count` times
    // (0 = for ever).
    void Fail(const std::string& operation, Failure failure = {}, int fromCall = 1, int count = 0);
    void ClearFailures() { plans_.clear(); }
    // The same plan for every object this one makes from now on (a registered class's objects, a
    // statement's transactions), each counting its own calls.
    void FailMadeObjects(const std::string& operation, Failure failure = {}, int fromCall = 1, int count = 0);

    // Logs the call, counts it and gives the failing status to return, or S_OK to go on. Publishes
    // the error object when the plan says so. With a quiet log, calls are counted only while some
    // failure is planned, so a plan's `fromCall` then counts from the first call made after Fail.
    HRESULT Enter(const hostobjects::HostCall& call) override;
    // S_OK for an interface on which an error object was published.
    HRESULT SupportsErrorInfo(REFIID iid) const override;
    // A state sharing this one's log, with the plans made for made objects.
    std::unique_ptr<hostobjects::CallHook> ForMadeObject() override;

private:
    struct Plan {
        Failure failure;
        int fromCall;
        int count;
    };
    void Record(const hostobjects::HostCall& call);

    std::shared_ptr<CallLog> log_;
    std::map<std::string, Plan> plans_;
    std::map<std::string, Plan> madeObjectPlans_;
    std::map<std::string, int> callCounts_;
    std::vector<IID> errorInfoInterfaces_;
};

// The state of a host object built with one (a Stub, or an object a Stub made).
template <class Object> StubState& State(Object& object) {
    auto* state = dynamic_cast<StubState*>(object.Hook());
    if (!state)
        throw std::logic_error("the host object has no stand-in state");
    return *state;
}

// Host object `Object` with a StubState as its hook, logging in `log` (none: a log of its own); the
// other arguments are the object's own.
template <class Object> class Stub : public Object {
public:
    template <class... Arguments>
    explicit Stub(std::shared_ptr<CallLog> log = nullptr, Arguments&&... arguments)
        : Object(std::make_unique<StubState>(std::move(log)), std::forward<Arguments>(arguments)...) {}

    StubState& State() { return hoststub::State(*this); }
};

// Texts for the log: "Name(arg, arg)".
std::string Narrow(const OLECHAR* text);
// 8-bit text as wide text, each byte the character of the same number (ASCII and Latin-1 alike):
// how the tests and benchmarks write the texts a host hands over.
OleString Wide(std::string_view text);
std::string FormatDouble(double value);
// The way the log writes a wide text: in double quotes, or <null>.
std::string QuotedText(const OLECHAR* text);
// The log's text for a bank name buffer read to `size` bytes, with how far it was found zero-filled:
// "DORV Net" zero-filled to 1024; "DORV Net" not zero-filled at 57 for a name buffer with a
// non-zero byte after its text.
std::string BankNameText(const char* bankName, size_t size);

// How many host objects with a StubState are alive, so tests can assert that every one the
// component saw was released. Counted atomically: the objects of two apartments live on two
// threads.
LONG LiveStubObjects();

} // namespace hoststub
