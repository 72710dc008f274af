// The edge of host-called operations: each kind of failure turned into the status the host sees,
// with or without a published description, and the checked calls into host objects.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <functional>
#include <new>
#include <stdexcept>
#include <string>

#include "common/ComTestHelpers.h"
#include "hostcall/ErrorConvention.h"
#include "hoststub/StubState.h"
#include "support/ComPtr.h"

namespace {

using componenttest::Hex;
using componenttest::Hr;
using componenttest::TakeThreadError;
using componenttest::ThreadError;

// A host configuration service that does nothing but begin each call at its hook.
class BareConfiguration : public hostobjects::HostObject<BareConfiguration, ITarqBankConfiguration> {
public:
    static constexpr const char* kName = "Configuration";
    using HostObject::HostObject;

    HRESULT STDMETHODCALLTYPE ConfigureBank(LPSTR bankName, LONG mode) override {
        return EnterCall<ITarqBankConfiguration>("ConfigureBank", static_cast<const char*>(bankName), mode);
    }
    HRESULT STDMETHODCALLTYPE GetStatementFileSettings(LPSTR, StatementFileSettings*) override {
        return EnterCall<ITarqBankConfiguration>("GetStatementFileSettings");
    }
    HRESULT STDMETHODCALLTYPE GetPaymentFileSettings(LPSTR, LPSTR, LPSTR, LPSTR) override {
        return EnterCall<ITarqBankConfiguration>("GetPaymentFileSettings");
    }
};
// ...with the test double's log and failure plans as that hook.
using ConfigurationStub = hoststub::Stub<BareConfiguration>;

// The error object belongs to the thread, not to a test, so it is dropped on both sides of each
// test; otherwise one test's object would show up as the next one's result.
class ErrorConvention : public ::testing::Test {
protected:
    void SetUp() override { componenttest::ClearThreadError(); }
    // By now the locals of the test body, the ComPtr holders among them, are gone. A stub that
    // still counts as alive therefore has a reference that was not given back.
    void TearDown() override {
        componenttest::ClearThreadError();
        EXPECT_EQ(0, hoststub::LiveStubObjects()) << "a stand-in host object was not released";
    }
};

// One row of the edge's table: what the body does, and what the host must then see.
struct EdgeCase {
    const char* failure;
    // Needs a callable whose result converts to HRESULT. That is why the lambdas that just throw
    // spell out "-> HRESULT": left to deduction their result would be void and they would not fit.
    std::function<HRESULT()> body;
    HRESULT expected;
    const char* description; // null: no error object published
};

// Turns a raise into an expression with an HRESULT type for the table. It relies on RaiseStatus
// leaving by an exception, as there is no value to return at the closing brace.
HRESULT Raising(HRESULT status) {
    RaiseStatus(status);
}

// Three groups of failures are told apart. A plain status is translated to a facility 10 code and
// described, with 0x800AFFFE for those without an entry of their own. Facility 10 codes and
// 0x80020009 pass unchanged, and foreign C++ exceptions become 0x8000FFFF, both without a
// description.
TEST_F(ErrorConvention, EdgeMapsEachFailureAsTheTableSays) {
    // The facility sits in the low bits of the upper half: 0x800A1234 has 0x00A there, which is
    // 10. Note the pair around 0x800AFFFC: E_INVALIDARG is translated to it and described, but the
    // same code raised directly publishes nothing. The text comes with the translation, not with
    // the code.
    const EdgeCase cases[] = {
        {"E_UNEXPECTED", [] { return Raising(E_UNEXPECTED); }, Hr(0x800AFFFE), "Unexpected result"},
        {"E_OUTOFMEMORY", [] { return Raising(E_OUTOFMEMORY); }, Hr(0x800AFFFD), "Out of Memory"},
        {"E_INVALIDARG", [] { return Raising(E_INVALIDARG); }, Hr(0x800AFFFC), "Invalid argument"},
        {"E_NOTIMPL", [] { return Raising(E_NOTIMPL); }, Hr(0x800AFFFB), "Not implemented"},
        {"E_NOINTERFACE", [] { return Raising(E_NOINTERFACE); }, Hr(0x800AFFFA), "Interface not supported"},
        {"E_FAIL, not in the table", [] { return Raising(E_FAIL); }, Hr(0x800AFFFE), "Unexpected result"},
        {"0x80070005, not in the table", [] { return Raising(Hr(0x80070005)); }, Hr(0x800AFFFE),
         "Unexpected result"},
        {"facility 10 status", [] { return Raising(Hr(0x800A1234)); }, Hr(0x800A1234), nullptr},
        {"facility 10 described status", [] { return Raising(Hr(0x800AFFFC)); }, Hr(0x800AFFFC), nullptr},
        {"DISP_E_EXCEPTION as a status", [] { return Raising(Hr(0x80020009)); }, Hr(0x80020009), nullptr},
        {"host-call failure", []() -> HRESULT { throw HostCallFailure(E_FAIL, nullptr); }, Hr(0x80020009),
         nullptr},
        {"std::bad_alloc", []() -> HRESULT { throw std::bad_alloc(); }, Hr(0x8000FFFF), nullptr},
        {"std::runtime_error", []() -> HRESULT { throw std::runtime_error("run-time"); }, Hr(0x8000FFFF),
         nullptr},
        {"a thrown integer", []() -> HRESULT { throw 7; }, Hr(0x8000FFFF), nullptr},
        {"no failure", [] { return S_OK; }, S_OK, nullptr},
        {"a success code of the body's own", [] { return S_FALSE; }, S_FALSE, nullptr},
    };
    for (const EdgeCase& c : cases) {
        SCOPED_TRACE(c.failure);
        // Rows without a description check that the thread holds nothing, so an object from the
        // row before must not linger.
        componenttest::ClearThreadError();
        EXPECT_HR(c.expected, OperationEdge(c.body));
        // Taking the object also empties the thread's slot, so it has to be kept in a local for
        // the checks below.
        ThreadError published = TakeThreadError();
        if (c.description) {
            // Stops the whole test, not just this row, because the remaining checks would compare
            // the fields of an object that is not there.
            ASSERT_TRUE(published.present) << "no error object published";
            EXPECT_EQ(c.description, published.description);
            // Description only: no source, interface, help file or help context.
            EXPECT_EQ("", published.source);
            EXPECT_EQ("", published.helpFile);
            EXPECT_TRUE(IsEqualGUID(GUID_NULL, published.guid));
            EXPECT_EQ(0u, published.helpContext);
        } else {
            EXPECT_FALSE(published.present) << "published \"" << published.description << "\"";
        }
    }
}

// A body with no result has no status to pass on, so the edge supplies S_OK itself. The flag shows
// that the body was really run.
TEST_F(ErrorConvention, BodyReturningNothingSucceedsWithZero) {
    bool ran = false;
    EXPECT_HR(S_OK, OperationEdge([&] { ran = true; }));
    EXPECT_TRUE(ran);
}

// Nested edges: the inner one translates E_OUTOFMEMORY to 0x800AFFFD and publishes the text. The
// outer one sees a facility 10 status, passes it through and publishes nothing, so the inner
// object is still there for the host.
TEST_F(ErrorConvention, DescriptionOfAnInnerOperationReachesTheHostUnchanged) {
    HRESULT inner = E_FAIL;
    HRESULT outer = OperationEdge([&] {
        inner = OperationEdge([] { RaiseStatus(E_OUTOFMEMORY); });
        RaiseStatus(inner);
    });
    EXPECT_HR(Hr(0x800AFFFD), inner);
    EXPECT_HR(Hr(0x800AFFFD), outer);
    ThreadError published = TakeThreadError();
    ASSERT_TRUE(published.present);
    EXPECT_EQ("Out of Memory", published.description);
}

// The edge does not clear the thread on success. An error object therefore says something about a
// call only when that call's status is a failure.
TEST_F(ErrorConvention, SuccessLeavesAnEarlierErrorObjectInPlace) {
    EXPECT_HR(Hr(0x800AFFFC), OperationEdge([] { RaiseStatus(E_INVALIDARG); }));
    EXPECT_HR(S_OK, OperationEdge([] {}));
    ThreadError published = TakeThreadError();
    ASSERT_TRUE(published.present);
    EXPECT_EQ("Invalid argument", published.description);
}

TEST_F(ErrorConvention, DescriptionCarriesNoInterfaceOfAnEarlierErrorObject) {
    // Inside an apartment, as the host calls the component, after someone else's error object that
    // named an interface has come and gone.
    HRESULT initialized = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // SUCCEEDED also lets S_FALSE through, which COM gives when the thread was initialised before.
    // That result too has to be matched by a CoUninitialize.
    ASSERT_TRUE(SUCCEEDED(initialized)) << Hex(initialized);
    for (int round = 0; round < 3; ++round) {
        componenttest::PublishForeignError(OLESTR("someone else's"), &IID_IDispatch);
        // Confirms that the foreign object did name an interface, without which the null GUID
        // below would prove little, and takes it off the thread before the edge runs.
        EXPECT_TRUE(IsEqualGUID(IID_IDispatch, TakeThreadError().guid));
        EXPECT_HR(Hr(0x800AFFFC), OperationEdge([] { RaiseStatus(E_INVALIDARG); }));
        ThreadError published = TakeThreadError();
        EXPECT_EQ("Invalid argument", published.description);
        EXPECT_TRUE(IsEqualGUID(GUID_NULL, published.guid)) << "round " << round;
    }
    // Balances the successful CoInitializeEx above.
    CoUninitialize();
}

// The same translation without an exception: the status is returned directly. E_NOTIMPL is
// described, while 0x800A0001 is already a facility 10 code and passes silently. The last check
// depends on the TakeThreadError before it having emptied the slot.
TEST_F(ErrorConvention, ReportStatusErrorGivesTheDescribedStatus) {
    EXPECT_HR(Hr(0x800AFFFB), ReportStatusError(E_NOTIMPL));
    EXPECT_EQ("Not implemented", TakeThreadError().description);
    EXPECT_HR(Hr(0x800A0001), ReportStatusError(Hr(0x800A0001)));
    EXPECT_FALSE(TakeThreadError().present);
}

// RequireOutParameters checks several pointers of different types in one call, and one null among
// them is enough to leave the body. All four combinations of two pointers are tried.
TEST_F(ErrorConvention, MissingOutParameterIsInvalidArgument) {
    LONG value = 0;
    BSTR text = nullptr;
    struct Case {
        const char* what;
        LONG* number;
        BSTR* string;
        HRESULT expected;
    } cases[] = {
        {"both given", &value, &text, S_OK},
        {"first missing", nullptr, &text, Hr(0x800AFFFC)},
        {"second missing", &value, nullptr, Hr(0x800AFFFC)},
        {"both missing", nullptr, nullptr, Hr(0x800AFFFC)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Set after the check, so it stays false when the check leaves the body by an exception.
        bool bodyWentOn = false;
        EXPECT_HR(c.expected, OperationEdge([&] {
                      RequireOutParameters(c.number, c.string);
                      bodyWentOn = true;
                  }));
        EXPECT_EQ(c.expected == S_OK, bodyWentOn);
        // A failed row may leave an error object behind; the next row starts without it.
        componenttest::ClearThreadError();
    }
}

// Host calls: a failure of any kind reaches the host as DISP_E_EXCEPTION with nothing from the
// component on the thread, while the component itself sees the host's status and error object.
struct HostCase {
    const char* what;
    // What the stub returns from the call, and what the component must find in the caught
    // exception.
    HRESULT hostStatus;
    // Whether the stub also publishes an error object, as a host with error information would.
    bool hostErrorObject;
};

// The origin of a failure decides here, not its code. The row with 0x800AFFFC shows it: raised by
// the component that status reaches the host unchanged, but returned by a host call it becomes
// 0x80020009 like the others.
TEST_F(ErrorConvention, FailedHostCallGivesDispatchExceptionAndNoErrorObject) {
    const HostCase cases[] = {
        {"E_FAIL without error object", E_FAIL, false},
        {"E_FAIL with error object", E_FAIL, true},
        {"E_INVALIDARG with error object", E_INVALIDARG, true},
        {"a facility 10 status with error object", Hr(0x800AFFFC), true},
        {"E_OUTOFMEMORY without error object", E_OUTOFMEMORY, false},
    };
    for (const HostCase& c : cases) {
        SCOPED_TRACE(c.what);
        ComPtr<ConfigurationStub> stub(new ConfigurationStub(nullptr));
        stub->State().Fail("ConfigureBank",
                           hoststub::Failure{c.hostStatus, c.hostErrorObject, OLESTR("host says no")});
        // A borrowed pointer; the ComPtr holds the reference until the end of the round.
        ITarqBankConfiguration* config = stub.Get();

        HRESULT seenStatus = S_OK;
        std::string seenDescription;
        bool sawErrorObject = false;
        bool continuedAfterCall = false;
        // ConfigureBank takes a non-const LPSTR, so a string literal cannot be passed directly.
        char bankName[] = "DORV Net";
        // The body catches the failure inside the edge to look at it, since outside only the
        // converted status is left.
        HRESULT result = OperationEdge([&] {
            try {
                HostCall(config, [&] { return config->ConfigureBank(bankName, 3); });
                continuedAfterCall = true;
            } catch (const HostCallFailure& failure) {
                seenStatus = failure.Status();
                // The object is read while the exception is alive and is not released here. The
                // BSTR from GetDescription is the caller's and is freed below.
                if (IErrorInfo* info = failure.ErrorInfo()) {
                    sawErrorObject = true;
                    BSTR description = nullptr;
                    EXPECT_HR(S_OK, info->GetDescription(&description));
                    seenDescription = hoststub::Narrow(description);
                    SysFreeString(description);
                }
                // Without the rethrow the body would end normally and the edge would report S_OK.
                throw;
            }
        });

        EXPECT_HR(Hr(0x80020009), result);
        EXPECT_FALSE(continuedAfterCall);
        EXPECT_HR(c.hostStatus, seenStatus);
        EXPECT_EQ(c.hostErrorObject, sawErrorObject);
        if (c.hostErrorObject) {
            EXPECT_EQ("host says no", seenDescription);
        }
        // The host's object was taken into the exception and must not have been put back on the
        // thread.
        ThreadError left = TakeThreadError();
        EXPECT_FALSE(left.present) << "the thread holds \"" << left.description << "\"";
        // Comparing the whole log shows that the host was called exactly once, with both arguments
        // intact.
        EXPECT_EQ(std::vector<std::string>{"Configuration.ConfigureBank(DORV Net, 3)"},
                  stub->State().Log()->Calls());
    }
}

// Success is judged by the sign bit, so S_FALSE and 0x00040001 come back as results instead of
// being thrown. The edge still gives S_OK because the body itself returns nothing.
TEST_F(ErrorConvention, SucceedingHostCallGivesItsStatusBack) {
    for (HRESULT status : {S_OK, S_FALSE, Hr(0x00040001)}) {
        SCOPED_TRACE(Hex(status));
        ComPtr<ConfigurationStub> stub(new ConfigurationStub(nullptr));
        if (status != S_OK)
            stub->State().Fail("ConfigureBank", hoststub::Failure{status});
        ITarqBankConfiguration* config = stub.Get();
        char bankName[] = "DORV Net";
        // Starts as a failure, so a result that was not assigned would be noticed.
        HRESULT given = E_FAIL;
        EXPECT_HR(S_OK, OperationEdge([&] {
                      given = HostCall(config, [&] { return config->ConfigureBank(bankName, 3); });
                  }));
        EXPECT_HR(status, given);
    }
}

TEST_F(ErrorConvention, HostErrorObjectIsTakenOnlyWhenTheHostReportsOneForTheCalledInterface) {
    // Someone else's error object is on the thread; the host fails without reporting error
    // information, so the host-call layer must leave that object alone.
    componenttest::PublishForeignError(OLESTR("left by someone else"));
    ComPtr<ConfigurationStub> stub(new ConfigurationStub(nullptr));
    stub->State().Fail("ConfigureBank", hoststub::Failure{E_FAIL, false});
    ITarqBankConfiguration* config = stub.Get();
    char bankName[] = "DORV Net";
    // Starts as true, the opposite of the expected value, so the check also fails if the handler
    // is not reached.
    bool carried = true;
    EXPECT_HR(Hr(0x80020009), OperationEdge([&] {
                  try {
                      HostCall(config, [&] { return config->ConfigureBank(bankName, 3); });
                  } catch (const HostCallFailure& failure) {
                      carried = failure.ErrorInfo() != nullptr;
                      throw;
                  }
              }));
    EXPECT_FALSE(carried);
    // The object is still on the thread after both the host call and the edge: neither took it nor
    // replaced it.
    EXPECT_EQ("left by someone else", TakeThreadError().description);
}

// A null interface pointer is caught before the callable runs, so the lambda may use the pointer
// without a test of its own. The failure carries E_POINTER and no error object, and the edge
// treats it like a failed host call.
TEST_F(ErrorConvention, HostObjectWhoseCreationFailedGivesDispatchException) {
    ITarqBankConfiguration* missing = nullptr;
    bool called = false;
    HRESULT seenStatus = S_OK;
    bool carried = true;
    HRESULT result = OperationEdge([&] {
        try {
            HostCall(missing, [&] {
                called = true;
                return S_OK;
            });
        } catch (const HostCallFailure& failure) {
            seenStatus = failure.Status();
            carried = failure.ErrorInfo() != nullptr;
            throw;
        }
    });
    EXPECT_HR(Hr(0x80020009), result);
    EXPECT_FALSE(called);
    EXPECT_HR(E_POINTER, seenStatus);
    EXPECT_FALSE(carried);
    EXPECT_FALSE(TakeThreadError().present);
}

} // namespace
