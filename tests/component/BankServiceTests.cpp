// The two services through their interfaces, as the host uses them: names, status, the argument
// tests, QueryInterface, error information, late binding without a registered type library, and
// aggregation in an outer object.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/OuterObject.h"
#include "component/BankPaymentService.h"
#include "component/BankStatementService.h"
#include "component/ModuleState.h"
#include "component/ObjectLifecycle.h"

namespace {

using componenttest::ExpectInvalidArgument;
using componenttest::Hr;
using componenttest::TakeThreadError;

// What differs between the two services, so that one set of tests runs for both. The entries for
// the other service serve the negative tests: a service must refuse its sibling's interfaces
// although both share the same base operations.
struct ServiceKind {
    const char* kind;
    // Has the signature of ComObject's CreateInstance; a null outer makes a plain object, and a
    // failed call is reported through the status.
    HRESULT (*create)(IUnknown* outer, REFIID iid, void** out);
    const IID* componentIid;
    const IID* hostIid;
    const IID* otherComponentIid;
    const IID* otherHostIid;
    const char* name;
};

// The addresses of the interface identifiers are stored, not copies, which works because the
// identifiers live as long as the program.
const ServiceKind kPayment{"payment",
                           &ComObject<CBankPaymentService>::CreateInstance,
                           &IID_IBankPaymentService,
                           &IID_ITarqBankPaymentService,
                           &IID_IBankStatementService,
                           &IID_ITarqBankStatementService,
                           "Bank Payment Service"};
const ServiceKind kStatement{"statement",
                             &ComObject<CBankStatementService>::CreateInstance,
                             &IID_IBankStatementService,
                             &IID_ITarqBankStatementService,
                             &IID_IBankPaymentService,
                             &IID_ITarqBankPaymentService,
                             "Bank Reconciliation Service"};

// Makes a fresh service for each test and kind. The module's lock count must be zero before and
// after, so an object leaked by one test is reported there and does not upset the counts of the
// next.
class BankService : public ::testing::TestWithParam<ServiceKind> {
protected:
    void SetUp() override {
        // An error object belongs to the thread and outlives the test that caused it, so it is
        // cleared on both sides of a test.
        componenttest::ClearThreadError();
        ASSERT_EQ(0, ModuleState::Get().LockCount());
        ASSERT_HR(S_OK,
                  GetParam().create(nullptr, *GetParam().componentIid, reinterpret_cast<void**>(&service_)));
        ASSERT_NE(nullptr, service_);
    }
    void TearDown() override {
        if (service_) {
            // Zero means that the fixture held the last reference; a test that forgets to release
            // an interface it asked for fails here.
            EXPECT_EQ(0u, service_->Release());
        }
        componenttest::ClearThreadError();
        EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive";
    }

    // Every service interface starts with ITarqBankService's operations.
    ITarqBankService* service_ = nullptr;
};

TEST_P(BankService, NameIsTheServiceNameEachTimeANewCopy) {
    BSTR first = nullptr;
    BSTR second = nullptr;
    ASSERT_HR(S_OK, service_->get_Name(&first));
    ASSERT_HR(S_OK, service_->get_Name(&second));
    ASSERT_NE(nullptr, first);
    // Two addresses prove two allocations. The caller frees each string, so a shared one would be
    // freed twice below.
    EXPECT_NE(first, second);
    EXPECT_EQ(GetParam().name, hoststub::Narrow(first));
    // The length stored with the string is tested as well, 20 for the payment service and 27 for
    // the statement service, so a wrong length shows even where the text looks right.
    EXPECT_EQ(std::string(GetParam().name).size(), SysStringLen(first));
    EXPECT_EQ(hoststub::Narrow(first), hoststub::Narrow(second));
    SysFreeString(first);
    SysFreeString(second);
}

TEST_P(BankService, StatusStartsAtZeroAndKeepsWhatIsPut) {
    // A value the service would not give by itself, so a getter that succeeds without writing is
    // noticed.
    LONG status = 99;
    ASSERT_HR(S_OK, service_->get_Status(&status));
    EXPECT_EQ(0, status);
    // Negative, small and largest values come back unchanged, so the setter applies no range; the
    // zero at the end shows that the status can also be put back.
    for (LONG value : {-7, 2, 0x7FFFFFFF, 0}) {
        EXPECT_HR(S_OK, service_->put_Status(value));
        ASSERT_HR(S_OK, service_->get_Status(&status));
        EXPECT_EQ(value, status);
    }
}

TEST_P(BankService, MissingOutParametersAreInvalidArguments) {
    ExpectInvalidArgument(service_->get_Name(nullptr));
    ExpectInvalidArgument(service_->get_Status(nullptr));
}

TEST_P(BankService, ReservedOperationsOnlyTestTheirArgument) {
    // The calls run while the array is being filled, in the order written, and the loop further
    // down only compares the stored results. Reserved1 fails for zero alone, so -1 passes;
    // Reserved2 looks at its second argument alone, so (0, 1) passes and (1, 0) does not.
    struct Case {
        const char* call;
        HRESULT result;
        HRESULT expected;
    } cases[] = {
        {"Reserved1(0)", service_->Reserved1(0), Hr(0x800AFFFC)},
        {"Reserved1(5)", service_->Reserved1(5), S_OK},
        {"Reserved1(-1)", service_->Reserved1(-1), S_OK},
        {"Reserved2(0, 1)", service_->Reserved2(0, 1), S_OK},
        {"Reserved2(1, 0)", service_->Reserved2(1, 0), Hr(0x800AFFFC)},
        {"Reserved2(0, 0)", service_->Reserved2(0, 0), Hr(0x800AFFFC)},
    };
    for (const Case& c : cases)
        EXPECT_HR(c.expected, c.result) << c.call;
    // The arguments change nothing else.
    LONG status = 99;
    // Neither the accepted nor the refused calls above may have stored their argument as the
    // status.
    ASSERT_HR(S_OK, service_->get_Status(&status));
    EXPECT_EQ(0, status);
}

TEST_P(BankService, ZeroReservedArgumentPublishesInvalidArgument) {
    // The error object is tested call by call here, because in a batch a later call could hide
    // what an earlier one published.
    ExpectInvalidArgument(service_->Reserved1(0));
    ExpectInvalidArgument(service_->Reserved2(1, 0));
}

// The common service interface too: the collection hands services out as ITarqBankService, and an
// interface handed out must be reachable through QueryInterface.
TEST_P(BankService, AnswersItsOwnInterfacesWithOnePointer) {
    // Clients may compare interface pointers, and the fixture itself uses a component interface as
    // ITarqBankService, so these identifiers must share one address.
    for (const IID* iid : {&IID_IUnknown, GetParam().componentIid, GetParam().hostIid, &IID_ITarqBankService,
                           &IID_IDispatch}) {
        void* out = nullptr;
        ASSERT_HR(S_OK, service_->QueryInterface(*iid, &out));
        EXPECT_EQ(static_cast<void*>(service_), out);
        // Each successful QueryInterface added a reference; without this release the zero expected
        // in TearDown would not be reached.
        static_cast<IUnknown*>(out)->Release();
    }
    // This interface is asked for separately because only success and a non-null pointer are
    // required of it; its address is not compared with the service's.
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, service_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    ASSERT_NE(nullptr, support);
    support->Release();
}

TEST_P(BankService, AnswersNoOtherInterface) {
    const IID* others[] = {GetParam().otherComponentIid,
                           GetParam().otherHostIid,
                           &IID_IBank,
                           &IID_ITarqBank,
                           &IID_IBankServices,
                           &IID_IEnumVARIANT,
                           &IID_IClassFactory,
                           &IID_IErrorInfo};
    for (const IID* iid : others) {
        // The variable starts with its own address, a handy non-null value, so the null test below
        // proves that a refusal clears the pointer.
        void* out = &out; // whatever the caller left there must be overwritten
        EXPECT_HR(E_NOINTERFACE, service_->QueryInterface(*iid, &out));
        EXPECT_EQ(nullptr, out);
    }
    // With nowhere to put the result, even an interface the service does have ends in E_POINTER.
    EXPECT_HR(E_POINTER, service_->QueryInterface(IID_IUnknown, nullptr));
}

TEST_P(BankService, ReportsErrorInformationForItsComponentInterfaceOnly) {
    ISupportErrorInfo* support = nullptr;
    ASSERT_HR(S_OK, service_->QueryInterface(IID_ISupportErrorInfo, reinterpret_cast<void**>(&support)));
    EXPECT_HR(S_OK, support->InterfaceSupportsErrorInfo(*GetParam().componentIid));
    // The host's own interface is in this list although the service implements it: error
    // information is promised for the component's interface alone.
    for (const IID* iid : {GetParam().hostIid, GetParam().otherComponentIid, &IID_ITarqBankService,
                           &IID_IBank, &IID_IUnknown, &IID_IDispatch, &IID_ITarqBankConfiguration})
        EXPECT_HR(S_FALSE, support->InterfaceSupportsErrorInfo(*iid));
    support->Release();
}

TEST_P(BankService, LateBindingNeedsTheRegisteredTypeLibrary) {
    UINT count = 0;
    // The count is one even while no library is registered, so a caller learns of the missing
    // library only when it asks for the type information itself.
    EXPECT_HR(S_OK, service_->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    EXPECT_HR(E_POINTER, service_->GetTypeInfoCount(nullptr));

    // The component's type library is not registered: this program does not register it, and the
    // programs that do take turns with this one for the registry and remove it again.
    BSTR registered = nullptr;
    // Checks the precondition of the expectations below: with the library registered they would
    // fail for a reason that has nothing to do with the service.
    HRESULT query = QueryPathOfRegTypeLib(LIBID_TARQDORVNETLib, 1, 0, 0x0409, &registered);
    std::string path = SUCCEEDED(query) && registered ? hoststub::Narrow(registered) : std::string();
    // Freed before the assertion, which would leave the test at once; freeing a null string is
    // harmless.
    SysFreeString(registered);
    ASSERT_TRUE(FAILED(query)) << "the component's type library is registered, for " << path;
    const HRESULT notRegistered = Hr(0x8002801D);
    // A non-null pointer that is no type information, so the test after the call shows that a
    // failure overwrites it. It must not be used as an interface.
    ITypeInfo* info = reinterpret_cast<ITypeInfo*>(&count);
    EXPECT_HR(notRegistered, service_->GetTypeInfo(0, 0, &info));
    EXPECT_EQ(nullptr, info);
    info = reinterpret_cast<ITypeInfo*>(&count);
    // Index 1 is refused with its own status and not the one for the missing library, so the index
    // counts first.
    EXPECT_HR(DISP_E_BADINDEX, service_->GetTypeInfo(1, 0, &info));
    EXPECT_EQ(nullptr, info);

    OLECHAR nameText[] = OLESTR("Name");
    LPOLESTR names[] = {nameText};
    DISPID id = 0;
    EXPECT_HR(notRegistered, service_->GetIDsOfNames(IID_NULL, names, 1, 0, &id));
    // The reserved identifier must be IID_NULL; any other value is reported as such even though
    // the library is missing too.
    EXPECT_HR(DISP_E_UNKNOWNINTERFACE, service_->GetIDsOfNames(IID_IBank, names, 1, 0, &id));

    // An empty argument list, as a property read needs; Invoke has to fail before it can produce a
    // result.
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    EXPECT_HR(notRegistered,
              service_->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    // The same order as for GetIDsOfNames: the wrong reserved identifier wins over the missing
    // library.
    EXPECT_HR(DISP_E_UNKNOWNINTERFACE,
              service_->Invoke(1, IID_IBank, 0, DISPATCH_PROPERTYGET, &none, &result, nullptr, nullptr));
    // Late binding publishes no description.
    EXPECT_FALSE(TakeThreadError().present);
}

TEST_P(BankService, EachServiceMadeHoldsTheModuleUntilReleased) {
    ITarqBankService* second = nullptr;
    // The second service is asked for by the host's interface, unlike the fixture's, so both ways
    // of creating one are covered.
    ASSERT_HR(S_OK, GetParam().create(nullptr, *GetParam().hostIid, reinterpret_cast<void**>(&second)));
    // One hold for the fixture's service and one for this; the count falls back to one as soon as
    // the second is released.
    EXPECT_EQ(2, ModuleState::Get().LockCount());
    EXPECT_NE(service_, second);
    // Independent objects: the status of one is not the other's.
    EXPECT_HR(S_OK, second->put_Status(3));
    LONG status = 99;
    ASSERT_HR(S_OK, service_->get_Status(&status));
    EXPECT_EQ(0, status);
    EXPECT_EQ(0u, second->Release());
    EXPECT_EQ(1, ModuleState::Get().LockCount());
}

INSTANTIATE_TEST_SUITE_P(Services, BankService, ::testing::Values(kPayment, kStatement),
                         [](const ::testing::TestParamInfo<ServiceKind>& info) {
                             // The kind becomes the suffix of the test's name, so it has to be
                             // unique and may hold only letters, digits and underscores.
                             return std::string(info.param.kind);
                         });

using componenttest::OuterObject;

// Kept apart from BankService because these objects are created inside an outer object and have
// other reference rules; the fixture only guards the lock count.
class Aggregation : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ModuleState::Get().LockCount()); }
    void TearDown() override { EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object is still alive"; }
};

// Follows the two counts of an aggregate: its inner IUnknown counts on the aggregate, while its
// other interfaces count on the outer object. outer.refs goes 1, 2 with the service, 3 with a
// second interface, and back to 1, and only the release of the inner IUnknown destroys the
// service.
TEST_F(Aggregation, ServiceInterfacesDelegateToTheOuterObject) {
    OuterObject outer;
    // An aggregate is created through IID_IUnknown, since the outer object needs the inner
    // IUnknown to control its life and to ask it for the other interfaces.
    ASSERT_HR(S_OK, ComObject<CBankPaymentService>::CreateInstance(&outer, IID_IUnknown,
                                                                   reinterpret_cast<void**>(&outer.inner)));
    ASSERT_NE(nullptr, outer.inner);
    EXPECT_EQ(1, ModuleState::Get().LockCount());
    EXPECT_EQ(1, outer.refs) << "the aggregate's own IUnknown counts on the aggregate";

    // The aggregate's own IUnknown answers IUnknown with itself.
    IUnknown* same = nullptr;
    ASSERT_HR(S_OK, outer.inner->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&same)));
    EXPECT_EQ(outer.inner, same);
    // The result of one is the creator's reference that remains; the outer object took no part in
    // this.
    EXPECT_EQ(1u, same->Release());

    IBankPaymentService* service = nullptr;
    ASSERT_HR(S_OK, outer.inner->QueryInterface(IID_IBankPaymentService, reinterpret_cast<void**>(&service)));
    // The two pointers must differ, because their QueryInterface, AddRef and Release behave
    // differently.
    EXPECT_NE(static_cast<void*>(outer.inner), static_cast<void*>(service));
    EXPECT_EQ(2, outer.refs) << "the interface handed out counts on the outer object";

    // The service's own interfaces send QueryInterface, AddRef and Release to the outer object.
    IUnknown* identity = nullptr;
    // Asked through the service, the identity is that of the outer object, so a client sees the
    // whole as one object.
    ASSERT_HR(S_OK, service->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    identity->Release();
    ITarqBankPaymentService* host = nullptr;
    ASSERT_HR(S_OK, service->QueryInterface(IID_ITarqBankPaymentService, reinterpret_cast<void**>(&host)));
    EXPECT_EQ(static_cast<void*>(service), static_cast<void*>(host));
    // Two requests reached the outer object, both made through the service: IUnknown first, then
    // the host's interface. Those made through outer.inner were answered by the aggregate and are
    // not recorded.
    ASSERT_EQ(2u, outer.asked.size());
    EXPECT_TRUE(IsEqualIID(IID_ITarqBankPaymentService, outer.asked[1]));
    EXPECT_EQ(3, outer.refs);
    EXPECT_EQ(2u, host->Release());
    // A plain AddRef and Release pair must move the outer count as well, from 2 to 3 and back.
    service->AddRef();
    EXPECT_EQ(3, outer.refs);
    service->Release();

    BSTR name = nullptr;
    ASSERT_HR(S_OK, service->get_Name(&name));
    EXPECT_EQ("Bank Payment Service", hoststub::Narrow(name));
    SysFreeString(name);

    // The last interface goes while the service lives on, because the outer object still holds the
    // inner IUnknown; that is why the lock count stays at one.
    EXPECT_EQ(1u, service->Release());
    EXPECT_EQ(1, outer.refs);
    EXPECT_EQ(1, ModuleState::Get().LockCount());
    // The inner IUnknown has to be released last; after it the service is gone and the module is
    // free.
    EXPECT_EQ(0u, outer.inner->Release());
    EXPECT_EQ(0, ModuleState::Get().LockCount());
}

} // namespace
