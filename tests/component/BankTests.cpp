// The bank object as the host uses it: its name, the one services collection it hands out, its
// version and status, missing out-parameters, and the interfaces it answers.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <string>

#include "common/ComTestHelpers.h"
#include "component/Bank.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"

namespace {

using componenttest::ExpectInvalidArgument;

// One plain bank per test. The lock count is zero before and after, so the tests can use exact
// counts to tell which objects exist at a given moment.
class Bank : public ::testing::Test {
protected:
    void SetUp() override {
        componenttest::ClearThreadError();
        ASSERT_EQ(0, ModuleState::Get().LockCount());
        ASSERT_HR(S_OK,
                  ComObject<CBank>::CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank_)));
        ASSERT_NE(nullptr, bank_);
    }
    void TearDown() override {
        // Null when SetUp failed or when a test released the bank itself and cleared the pointer;
        // otherwise the fixture must hold the last reference.
        if (bank_) {
            EXPECT_EQ(0u, bank_->Release());
        }
        componenttest::ClearThreadError();
        EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive";
    }

    // The bank class itself, for its own operation outside the interface.
    CBank* Object() { return static_cast<CBank*>(bank_); }

    IBank* bank_ = nullptr;
};

TEST_F(Bank, NameIsDorvNetEachTimeANewCopy) {
    BSTR first = nullptr;
    BSTR second = nullptr;
    ASSERT_HR(S_OK, bank_->get_Name(&first));
    ASSERT_HR(S_OK, bank_->get_Name(&second));
    ASSERT_NE(nullptr, first);
    ASSERT_NE(nullptr, second);
    // Each caller frees what it received, so the same address twice would mean a double free
    // below.
    EXPECT_NE(first, second);
    EXPECT_EQ("DORV Net", hoststub::Narrow(first));
    EXPECT_EQ(8u, SysStringLen(first));
    // The byte length is twice the 8 characters, since a BSTR holds two-byte characters; the
    // closing zero is not counted.
    EXPECT_EQ(16u, SysStringByteLen(first));
    EXPECT_EQ("DORV Net", hoststub::Narrow(second));
    // Changing one copy changes neither the other nor the bank's own name.
    first[0] = OLESTR('X');
    EXPECT_EQ("DORV Net", hoststub::Narrow(second));
    SysFreeString(first);
    SysFreeString(second);
    // Read again after the change and the frees: a bank that handed out its own buffer would now
    // show the X or freed memory.
    ASSERT_HR(S_OK, bank_->get_Name(&first));
    EXPECT_EQ("DORV Net", hoststub::Narrow(first));
    SysFreeString(first);
}

TEST_F(Bank, VersionIsOneAndStatusZero) {
    LONG version = 0;
    EXPECT_HR(S_OK, bank_->get_Version(&version));
    EXPECT_EQ(1, version);
    LONG status = 99;
    EXPECT_HR(S_OK, Object()->get_Status(&status));
    EXPECT_EQ(0, status);
}

// The collection is made on the first request and kept: the lock count goes from 1 to 4 then, and
// stays at 4 for the second request, which only adds a reference.
TEST_F(Bank, ServicesAreOneCollectionOfTwoForTheBanksLife) {
    EXPECT_EQ(1, ModuleState::Get().LockCount());
    ITarqBankServices* first = nullptr;
    ITarqBankServices* second = nullptr;
    ASSERT_HR(S_OK, bank_->get_Services(&first));
    EXPECT_EQ(4, ModuleState::Get().LockCount()) << "the bank, the collection and its two services";
    ASSERT_HR(S_OK, bank_->get_Services(&second));
    EXPECT_EQ(first, second);
    EXPECT_EQ(4, ModuleState::Get().LockCount()) << "no second collection";

    IBankServices* component = nullptr;
    // The component's interface and the host's are two names for one pointer, so this adds a
    // reference that must be released before the counts below.
    ASSERT_HR(S_OK, first->QueryInterface(IID_IBankServices, reinterpret_cast<void**>(&component)));
    EXPECT_EQ(static_cast<void*>(first), static_cast<void*>(component));
    component->Release();

    LONG count = 0;
    ASSERT_HR(S_OK, first->get_Count(&count));
    EXPECT_EQ(2, count);
    // The bank's reference and the two handed out.
    EXPECT_EQ(2u, second->Release());
    // The one left is the bank's own, which ends with the bank in TearDown; there the lock count
    // shows that the collection went too.
    EXPECT_EQ(1u, first->Release());
}

// The bank gives up its reference when it is destroyed, but the host's keeps the collection. Of
// the four holds only the bank's is gone, which leaves 3.
TEST_F(Bank, CollectionOutlivesTheBankWhileTheHostHoldsIt) {
    ITarqBankServices* services = nullptr;
    ASSERT_HR(S_OK, bank_->get_Services(&services));
    EXPECT_EQ(0u, bank_->Release());
    // Cleared so that TearDown does not release the destroyed bank a second time.
    bank_ = nullptr;
    EXPECT_EQ(3, ModuleState::Get().LockCount());
    LONG count = 0;
    EXPECT_HR(S_OK, services->get_Count(&count));
    EXPECT_EQ(2, count);
    // The host's reference was the last; the collection and its services go with it, as TearDown's
    // zero confirms.
    EXPECT_EQ(0u, services->Release());
}

TEST_F(Bank, MissingOutParametersAreInvalidArgumentsAndMakeNothing) {
    ExpectInvalidArgument(bank_->get_Name(nullptr));
    ExpectInvalidArgument(bank_->get_Services(nullptr));
    // Still the bank alone: the pointer is tested before the collection is made, otherwise the
    // count would be 4.
    EXPECT_EQ(1, ModuleState::Get().LockCount()) << "no collection was made";
    ExpectInvalidArgument(bank_->get_Version(nullptr));
    ExpectInvalidArgument(Object()->get_Status(nullptr));
}

TEST_F(Bank, AnswersItsInterfacesWithOnePointer) {
    // One address for these identifiers, whichever of them the host asks for first.
    for (const IID* iid : {&IID_IUnknown, &IID_IBank, &IID_ITarqBank, &IID_IDispatch}) {
        void* out = nullptr;
        ASSERT_HR(S_OK, bank_->QueryInterface(*iid, &out));
        EXPECT_EQ(static_cast<void*>(bank_), out);
        static_cast<IUnknown*>(out)->Release();
    }
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, bank_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(IID_IBank));
    // ITarqBank is answered by QueryInterface and yet not listed for error information; only the
    // component's own interface is.
    for (const IID* iid : {&IID_ITarqBank, &IID_IBankServices, &IID_IUnknown, &IID_IDispatch})
        EXPECT_HR(S_FALSE, support->InterfaceSupportsErrorInfo(*iid));
    support->Release();

    // The bank gives access to its collection and services through get_Services, not through
    // QueryInterface, so their interfaces are refused here.
    for (const IID* iid : {&IID_IBankServices, &IID_ITarqBankServices, &IID_IBankPaymentService,
                           &IID_ITarqBankService, &IID_IEnumVARIANT, &IID_IClassFactory}) {
        // Starts out non-null so that the clearing on failure can be seen.
        void* out = &out;
        EXPECT_HR(E_NOINTERFACE, bank_->QueryInterface(*iid, &out));
        EXPECT_EQ(nullptr, out);
    }
}

} // namespace
