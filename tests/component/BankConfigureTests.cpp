// The bank's Configure against the stand-in host configuration service registered for the host's
// class identifier: what reaches the host whatever value the host passes, and the host's failures
// and absence, which the host sees only as 0x80020009 with no description from the component.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "component/Bank.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"
#include "hoststub/HostStubs.h"

namespace {

using componenttest::Hex;
using componenttest::Hr;

// A fixture for one bank made directly through ComObject, while the host's configuration service
// is found through its COM registration. A test that has not called Register yet runs without that
// service, which is the case of an absent host.
class BankConfigure : public ::testing::Test {
protected:
    void SetUp() override {
        // The service is reached through COM, so the thread needs its apartment before the first
        // Configure; TearDown closes it again.
        HRESULT status = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        ASSERT_TRUE(SUCCEEDED(status)) << Hex(status);
        componenttest::ClearThreadError();
        ASSERT_HR(S_OK,
                  ComObject<CBank>::CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank_)));
    }
    void TearDown() override {
        // TearDown also runs when an assertion stopped SetUp, so the pointer may still be null.
        // The order matters: the bank goes first, then the registration, then the apartment, and
        // the two counts are read last, when nothing should hold an object.
        if (bank_) {
            EXPECT_EQ(0u, bank_->Release());
        }
        registration_.reset();
        componenttest::ClearThreadError();
        CoUninitialize();
        EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive";
        EXPECT_EQ(0, hoststub::LiveStubObjects()) << "a stand-in host object was not released";
    }

    hoststub::ConfigurationRegistration& Register() {
        // A second call destroys the earlier registration before it builds the new one, so a loop
        // that registers in each round does not carry settings from one round to the next.
        registration_.emplace();
        EXPECT_HR(S_OK, registration_->Status());
        return *registration_;
    }

    IBank* bank_ = nullptr;
    std::optional<hoststub::ConfigurationRegistration> registration_;
};

TEST_F(BankConfigure, PassesTheBanksNameWithMode3WhateverTheValue) {
    hoststub::ConfigurationRegistration& host = Register();
    for (LONG value : {0, 1, -1, 3, 0x7FFFFFFF}) {
        // Emptied for each value, so the exact comparison below sees the calls of this round
        // alone.
        host.Log()->Clear();
        EXPECT_HR(S_OK, bank_->Configure(value)) << value;
        EXPECT_EQ(
            (std::vector<std::string>{"Configuration.Run()",
                                      "Configuration.ConfigureBank(\"DORV Net\" zero-filled to 1024, 3)"}),
            host.Log()->Calls())
            << value;
        // One live object is the level while the registration stands; a service that was not
        // released would raise it to two.
        EXPECT_EQ(1, hoststub::LiveStubObjects()) << "the service is released after the call";
    }
}

TEST_F(BankConfigure, AMissingServiceGivesDispExceptionWithoutDescription) {
    // An error object set beforehand shows whether Configure touches the thread's error: had it
    // cleared or replaced it, the text read after both calls would differ.
    componenttest::PublishForeignError(OLESTR("left by someone else"));
    for (LONG value : {0, 5}) {
        EXPECT_HR(Hr(0x80020009), bank_->Configure(value)) << value;
    }
    // The component published nothing of its own; what was there before stays.
    EXPECT_EQ("left by someone else", componenttest::TakeThreadError().description);

    Register().Settings().creationFailure = E_OUTOFMEMORY;
    EXPECT_HR(Hr(0x80020009), bank_->Configure(0)) << "a class that refuses to make the service";
    EXPECT_FALSE(componenttest::TakeThreadError().present);
}

TEST_F(BankConfigure, AFailingHostGivesDispExceptionAndLeavesNoErrorObject) {
    // The statuses differ and two of the three come with an error object, yet the bank must answer
    // the same each time, so neither the host's status nor its description gets through.
    const hoststub::Failure failures[] = {
        {E_FAIL, false, OLESTR("")},
        {static_cast<HRESULT>(0x80040201), true, OLESTR("the host's own description")},
        {Hr(0x800AFFFC), true, OLESTR("a facility-10 status from the host")},
    };
    for (const hoststub::Failure& failure : failures) {
        SCOPED_TRACE(Hex(failure.status));
        Register().Fail("ConfigureBank", failure);
        EXPECT_HR(Hr(0x80020009), bank_->Configure(0));
        EXPECT_FALSE(componenttest::TakeThreadError().present)
            << "the host's error object was taken and dropped";
        EXPECT_EQ(1, hoststub::LiveStubObjects()) << "the failing service is released";
    }
}

} // namespace
