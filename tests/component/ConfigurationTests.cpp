// The calls into the host's banking configuration service, made against the stand-in service
// registered for the host's class identifier: what reaches the host (bank name buffer, mode, the
// order of the calls), what comes back however the host writes its buffers, and every failure.
#include "hostcall/Configuration.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "hostcall/ErrorConvention.h"
#include "hoststub/HostStubs.h"

namespace {

using componenttest::Hex;
using hoststub::ConfigurationRegistration;
using hostobjects::HostWrites;

// What a HostCallFailure carried, or nothing when the call raised none.
struct RaisedFailure {
    // E_POINTER with no error object stands for a service that could not be made; any other status
    // here comes from the service itself.
    HRESULT status;
    // Kept apart from the description, so that a failure without an error object differs from one
    // whose object has an empty or null text.
    bool withErrorInfo;
    std::string description;
};

// EXPECT_EQ on the optionals below needs this operator. All three fields must match, so the right
// status with a stray error object still counts as different.
bool operator==(const RaisedFailure& a, const RaisedFailure& b) {
    return a.status == b.status && a.withErrorInfo == b.withErrorInfo && a.description == b.description;
}
std::ostream& operator<<(std::ostream& out, const RaisedFailure& failure) {
    return out << Hex(failure.status)
               << (failure.withErrorInfo ? " with \"" + failure.description + "\"" : "");
}

// Runs the call and turns its exception into a value the tests can compare. Only HostCallFailure
// is caught; an exception of another type passes through and fails the test in googletest.
std::optional<RaisedFailure> HostCallFailureOf(const std::function<void()>& call) {
    try {
        call();
    } catch (const HostCallFailure& failure) {
        RaisedFailure raised{failure.Status(), failure.ErrorInfo() != nullptr, {}};
        if (failure.ErrorInfo()) {
            BSTR text = nullptr;
            failure.ErrorInfo()->GetDescription(&text);
            // The text may still be null, so it is tested before narrowing. The copy is made
            // before the BSTR is freed, and SysFreeString accepts null.
            raised.description = text ? hoststub::Narrow(text) : "";
            SysFreeString(text);
        }
        return raised;
    }
    return std::nullopt;
}

// The three ways the component calls the service, by the operation's name in the log.
struct Caller {
    const char* operation;
    std::function<void()> call;
};

// The lambdas give three different signatures one shape and drop the results, since the tests
// looping over this table look only at failures and the log.
const Caller kCallers[] = {
    {"ConfigureBank", [] { ConfigureBankInHost(); }},
    {"GetStatementFileSettings",
     [] {
         StatementFileSettings settings{};
         GetStatementFileSettingsFromHost(settings);
     }},
    {"GetPaymentFileSettings", [] { GetPaymentFileSettingsFromHost(); }},
};

class Configuration : public ::testing::Test {
protected:
    void SetUp() override {
        HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(status)) << Hex(status);
        // The error object belongs to the thread and outlives a test, so one left by an earlier
        // test could otherwise be taken for this test's own.
        componenttest::ClearThreadError();
    }
    void TearDown() override {
        // The registration goes first: its class object is itself a live stub, so the count below
        // can reach 0 only after the reset, and it has to be given up while COM is still
        // initialized.
        registration.reset();
        CoUninitialize();
        EXPECT_EQ(0, hoststub::LiveStubObjects()) << "a stand-in host object was not released";
    }

    // Calling this again destroys the previous registration before making the new one, so log,
    // settings and failures start afresh. References from an earlier call are then dangling.
    ConfigurationRegistration& Register() {
        registration.emplace();
        EXPECT_EQ(registration->Status(), S_OK) << Hex(registration->Status());
        return *registration;
    }
    // Needs a registration in place; the optional is dereferenced unchecked.
    std::vector<std::string> Calls() const { return registration->Log()->Calls(); }
    // The services the component made are all released again: only the class object lives.
    void ExpectServicesReleased(commontest::Caller caller = {}) const {
        const commontest::CalledFrom trace(caller);
        EXPECT_EQ(1, hoststub::LiveStubObjects()) << "a service was kept";
    }

    // Optional so that a test can run with no service registered, and so that TearDown decides
    // when it ends.
    std::optional<ConfigurationRegistration> registration;
};

TEST_F(Configuration, ConfigureBankGivesTheNameIn1024ZeroFilledBytesAndMode3) {
    Register();
    EXPECT_EQ(HostCallFailureOf(ConfigureBankInHost), std::nullopt);
    // Comparing the whole log checks the order as well: Run comes first, and an extra or repeated
    // call would fail too.
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{"Configuration.Run()",
                                        "Configuration.ConfigureBank(\"DORV Net\" zero-filled to 1024, 3)"}));
    ExpectServicesReleased();
}

TEST_F(Configuration, StatementFileSettingsAreTheHostsRecordForTheBank) {
    ConfigurationRegistration& host = Register();
    // Gives neighbouring bytes different values: 1, 8, 15 and so on, wrapping at index 37, where
    // 260 becomes 4. A shifted or partial copy then shows up, as does a record left at zero.
    for (size_t i = 0; i < host.Settings().statementSettings.size(); ++i)
        host.Settings().statementSettings[i] = static_cast<BYTE>(i * 7 + 1);
    StatementFileSettings settings{};
    EXPECT_EQ(HostCallFailureOf([&] { GetStatementFileSettingsFromHost(settings); }), std::nullopt);
    EXPECT_EQ(std::memcmp(settings.hostSettings, host.Settings().statementSettings.data(),
                          sizeof settings.hostSettings),
              0);
    EXPECT_EQ(Calls(), (std::vector<std::string>{
                           "Configuration.Run()",
                           "Configuration.GetStatementFileSettings(\"DORV Net\" zero-filled to 100)"}));
    ExpectServicesReleased();
}

TEST_F(Configuration, PaymentFileSettingsAreSafeTextsHoweverTheHostWritesItsBuffers) {
    const std::string fill1023(1023, hostobjects::kFillByte);
    const struct {
        const char* name;
        std::string fileName, extension, directory;
        HostWrites writes;
        std::string expectedFileName, expectedExtension, expectedDirectory;
    } cases[] = {
        {"texts", "PAY.TXT", "TXT", "D:\\Payments", HostWrites::Texts, "PAY.TXT", "TXT", "D:\\Payments"},
        {"empty texts", "", "", "", HostWrites::Texts, "", "", ""},
        {"extension of 4 characters, terminator past the buffer", "PAY", "ABCD", "C:\\", HostWrites::Texts,
         "PAY", "ABC", "C:\\"},
        {"texts filling their buffers, terminators past them", std::string(2000, 'f'), "TXTX",
         std::string(1500, 'd'), HostWrites::Texts, std::string(1023, 'f'), "TXT", std::string(1023, 'd')},
        {"full buffers without terminators", "x", "x", "x", HostWrites::FullBuffersWithoutTerminator,
         fill1023, fill1023.substr(0, 3), fill1023},
        {"nothing written", "x", "x", "x", HostWrites::Nothing, "", "", ""},
    };
    ConfigurationRegistration& host = Register();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        host.Log()->Clear();
        host.Settings().defaultFileName = c.fileName;
        host.Settings().extension = c.extension;
        host.Settings().defaultDirectory = c.directory;
        host.Settings().writes = c.writes;
        PaymentFileSettings settings;
        EXPECT_EQ(HostCallFailureOf([&] { settings = GetPaymentFileSettingsFromHost(); }), std::nullopt);
        EXPECT_EQ(std::string(settings.defaultFileName), c.expectedFileName);
        EXPECT_EQ(std::string(settings.extension), c.expectedExtension);
        EXPECT_EQ(std::string(settings.defaultDirectory), c.expectedDirectory);
        EXPECT_EQ(Calls(), (std::vector<std::string>{
                               "Configuration.Run()",
                               "Configuration.GetPaymentFileSettings(\"DORV Net\" zero-filled to 100)"}));
        ExpectServicesReleased();
    }
    EXPECT_EQ(host.ServicesMade(), static_cast<LONG>(std::size(cases))) << "one service per call";
}

TEST_F(Configuration, AFailingHostCallRaisesTheHostsStatusAndErrorObject) {
    const struct {
        hoststub::Failure failure;
        RaisedFailure raised;
    } failures[] = {
        {{E_FAIL, false, OLESTR("")}, {E_FAIL, false, ""}},
        {{static_cast<HRESULT>(0x80040201), true, OLESTR("no settings for this bank")},
         {static_cast<HRESULT>(0x80040201), true, "no settings for this bank"}},
    };
    for (const Caller& caller : kCallers) {
        for (const auto& f : failures) {
            SCOPED_TRACE(std::string(caller.operation) + " failing with " + Hex(f.failure.status));
            // A fresh registration for each of the six combinations keeps the previous failure and
            // its log entries out of this one.
            Register().Fail(caller.operation, f.failure);
            EXPECT_EQ(HostCallFailureOf(caller.call), f.raised);
            // The two entries are Run and the failing operation itself; a retry would add more.
            EXPECT_EQ(Calls().size(), 2u) << "one call only";
            ExpectServicesReleased();
        }
    }
}

TEST_F(Configuration, AServiceThatCannotBeMadeFailsTheCallWithAMissingObject) {
    // The same status is expected for both causes: the E_OUTOFMEMORY from the class does not reach
    // the caller.
    const RaisedFailure missing{E_POINTER, false, ""};
    for (const Caller& caller : kCallers) {
        SCOPED_TRACE(caller.operation);
        // Removes the registration that the previous caller's second half left behind.
        registration.reset();
        EXPECT_EQ(HostCallFailureOf(caller.call), missing) << "no service registered";

        Register().Settings().creationFailure = E_OUTOFMEMORY;
        EXPECT_EQ(HostCallFailureOf(caller.call), missing) << "the class refuses to make one";
        // An empty log shows that not even Run was reached.
        EXPECT_EQ(Calls(), std::vector<std::string>{});
    }
}

TEST_F(Configuration, AHostCalledOperationEndsWithDispExceptionWhenTheServiceIsMissing) {
    // Nothing is registered here, so the call raises the missing-object failure, and OperationEdge
    // turns that exception into the returned status.
    HRESULT result = OperationEdge([] { ConfigureBankInHost(); });
    EXPECT_HR(componenttest::Hr(0x80020009), result);
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

} // namespace
