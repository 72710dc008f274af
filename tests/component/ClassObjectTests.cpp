// The class objects as the platform's component services reach them through DllGetClassObject:
// one per class of the table, made once (also when asked from several threads at once), making
// plain and aggregated instances and refusing what aggregation cannot give, and the lock count that
// DllCanUnloadNow reads.
#include <TarqDORVNet.h>

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/ComTestHelpers.h"
#include "common/OuterObject.h"
#include "component/ClassObjects.h"
#include "component/ModuleState.h"

namespace {

using componenttest::Hr;

// One creatable class with the two interfaces that name it, used as the parameter of the tests.
// Pointers suffice because the identifiers are constants of the whole program.
struct ComponentClass {
    const char* name;
    const CLSID* clsid;
    const IID* componentIid;
    const IID* hostIid;
};

const ComponentClass kClasses[] = {
    {"Bank", &CLSID_Bank, &IID_IBank, &IID_ITarqBank},
    {"BankServices", &CLSID_BankServices, &IID_IBankServices, &IID_ITarqBankServices},
    {"BankPaymentService", &CLSID_BankPaymentService, &IID_IBankPaymentService, &IID_ITarqBankPaymentService},
    {"BankStatementService", &CLSID_BankStatementService, &IID_IBankStatementService,
     &IID_ITarqBankStatementService},
};

// Returns the class object with a reference the caller must release, or null after a recorded
// failure; callers therefore test the pointer before they use it.
IClassFactory* ClassObject(REFCLSID clsid) {
    IClassFactory* factory = nullptr;
    EXPECT_HR(S_OK, GetClassObject(clsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    return factory;
}

using componenttest::OuterObject;

// Runs the same checks on each class of the table. The count is zero at the start, so holds on
// class objects and instances can be told by number.
class ClassObjects : public ::testing::TestWithParam<ComponentClass> {
protected:
    void SetUp() override { ASSERT_EQ(0, ModuleState::Get().LockCount()); }
    void TearDown() override {
        EXPECT_EQ(0, ModuleState::Get().LockCount()) << "an object or a hold is still alive";
        // Asked after the count because it is what the platform sees: with nothing held the module
        // must agree to be unloaded, even if it keeps class objects for itself.
        EXPECT_HR(S_OK, CanUnloadNow());
    }
};

TEST_P(ClassObjects, TheSameClassObjectForEveryRequest) {
    IClassFactory* first = ClassObject(*GetParam().clsid);
    ASSERT_NE(nullptr, first);
    IUnknown* second = nullptr;
    ASSERT_HR(S_OK, GetClassObject(*GetParam().clsid, IID_IUnknown, reinterpret_cast<void**>(&second)));
    // A class object is shared, not made per request, so a different interface asked for later
    // must still give the same address.
    EXPECT_EQ(static_cast<IUnknown*>(first), second);
    second->Release();

    // Non-null on purpose, so that the test for null after the failed request means something.
    void* other = &other;
    EXPECT_HR(E_NOINTERFACE, GetClassObject(*GetParam().clsid, IID_IDispatch, &other));
    EXPECT_EQ(nullptr, other);
    EXPECT_HR(E_NOINTERFACE, first->QueryInterface(IID_IDispatch, &other));
    // The missing out pointer is reported even though the class object does answer IUnknown.
    EXPECT_HR(E_POINTER, first->QueryInterface(IID_IUnknown, nullptr));
    first->Release();
}

// Each pass creates an instance through another interface, asks it for its component interface and
// lets it go, so the factory has to serve repeated requests from one hold.
TEST_P(ClassObjects, MakesPlainInstancesOfItsClass) {
    IClassFactory* factory = ClassObject(*GetParam().clsid);
    ASSERT_NE(nullptr, factory);
    for (const IID* iid : {&IID_IUnknown, GetParam().componentIid, GetParam().hostIid, &IID_IDispatch}) {
        IUnknown* instance = nullptr;
        ASSERT_HR(S_OK, factory->CreateInstance(nullptr, *iid, reinterpret_cast<void**>(&instance)));
        ASSERT_NE(nullptr, instance);
        void* own = nullptr;
        EXPECT_HR(S_OK, instance->QueryInterface(*GetParam().componentIid, &own));
        // Whichever interface created the instance, the component's must lie at the same address.
        EXPECT_EQ(static_cast<void*>(instance), own) << "one pointer for the class's interfaces";
        static_cast<IUnknown*>(own)->Release();
        EXPECT_HR(S_FALSE, CanUnloadNow());
        // Zero shows that CreateInstance handed over a single reference and kept none for the
        // factory.
        EXPECT_EQ(0u, instance->Release());
    }

    // An instance that lacks the interface is made, asked, and destroyed again.
    void* out = &out;
    // The request gets as far as an instance, since only that can say it lacks the interface; the
    // count below proves that the instance did not stay behind.
    EXPECT_HR(E_NOINTERFACE, factory->CreateInstance(nullptr, IID_IEnumVARIANT, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(1, ModuleState::Get().LockCount()) << "only the hold on the class object is left";
    // With no out pointer no instance could be handed over, so none may remain; TearDown's count
    // would show it.
    EXPECT_HR(E_POINTER, factory->CreateInstance(nullptr, IID_IUnknown, nullptr));
    factory->Release();
}

// First the refusals, then the one request that is allowed. A caller that got another interface at
// creation would have no inner IUnknown to control the aggregate with.
TEST_P(ClassObjects, AggregationGivesOnlyTheInnerUnknown) {
    IClassFactory* factory = ClassObject(*GetParam().clsid);
    ASSERT_NE(nullptr, factory);
    OuterObject outer;
    for (const IID* iid : {&IID_IDispatch, GetParam().componentIid, GetParam().hostIid}) {
        void* out = &out;
        // The interfaces in this loop exist on the class, so the refusal comes from the outer
        // object being given and not from a missing interface.
        EXPECT_HR(Hr(0x80040110), factory->CreateInstance(&outer, *iid, &out));
        EXPECT_EQ(nullptr, out);
        EXPECT_EQ(1, ModuleState::Get().LockCount())
            << "nothing was made; the hold on the class object is left";
    }

    // From here on the outer object owns the aggregate through outer.inner, and this pointer must
    // be the last thing released.
    ASSERT_HR(S_OK, factory->CreateInstance(&outer, IID_IUnknown, reinterpret_cast<void**>(&outer.inner)));
    ASSERT_NE(nullptr, outer.inner);
    EXPECT_EQ(1, outer.refs) << "the inner unknown counts on the aggregate";
    IDispatch* dispatch = nullptr;
    ASSERT_HR(S_OK, outer.inner->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch)));
    EXPECT_EQ(2, outer.refs) << "the interface counts on the outer object";
    IUnknown* identity = nullptr;
    ASSERT_HR(S_OK, dispatch->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&identity)));
    // The inner interface answers with the outer object's identity; releasing it and the dispatch
    // interface brings refs from 3 back to 1.
    EXPECT_EQ(static_cast<IUnknown*>(&outer), identity);
    identity->Release();
    dispatch->Release();
    EXPECT_EQ(1, outer.refs);
    // The module is still held by the aggregate and by the hold on the factory.
    EXPECT_HR(S_FALSE, CanUnloadNow());
    EXPECT_EQ(0u, outer.inner->Release());
    factory->Release();
}

INSTANTIATE_TEST_SUITE_P(Classes, ClassObjects, ::testing::ValuesIn(kClasses),
                         [](const ::testing::TestParamInfo<ComponentClass>& info) {
                             // The class name becomes part of the test's name and so must be
                             // unique and free of spaces.
                             return std::string(info.param.name);
                         });

// For tests that are about the module as a whole and not about a single class; each must leave the
// count where it found it.
class ModuleLock : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(0, ModuleState::Get().LockCount()); }
    void TearDown() override { EXPECT_EQ(0, ModuleState::Get().LockCount()); }
};

TEST_F(ModuleLock, ClassesOutsideTheTableAndMissingOutPointers) {
    // Class and interface identifiers have the same type, so an interface's can stand in for an
    // unknown class. CLSID_BankConfiguration is the host's class, which this module does not
    // serve.
    for (const CLSID* clsid : {&IID_IBank, &CLSID_BankConfiguration, &IID_IUnknown}) {
        void* out = &out;
        EXPECT_HR(Hr(0x80040111), GetClassObject(*clsid, IID_IClassFactory, &out));
        EXPECT_EQ(nullptr, out);
    }
    EXPECT_HR(E_POINTER, GetClassObject(CLSID_Bank, IID_IClassFactory, nullptr));
    // The class is unknown and the pointer missing; E_POINTER shows that the pointer is tested
    // before the class is looked up.
    EXPECT_HR(E_POINTER, GetClassObject(IID_IBank, IID_IClassFactory, nullptr));
}

// Follows the lock count through the three kinds of hold: 1 for the class object, 2 with the bank,
// 4 after two LockServer calls, 3 and 2 as the class object and the bank are released. Taking the
// class object again gives 3, the two unlocks 1, and the last release 0.
TEST_F(ModuleLock, UnloadWaitsForInstancesLockServerAndClassObjectHolds) {
    EXPECT_HR(S_OK, CanUnloadNow());
    IClassFactory* factory = ClassObject(CLSID_Bank);
    ASSERT_NE(nullptr, factory);
    EXPECT_HR(S_FALSE, CanUnloadNow()) << "the host holds the class object";
    EXPECT_EQ(1, ModuleState::Get().LockCount());

    IBank* bank = nullptr;
    ASSERT_HR(S_OK, factory->CreateInstance(nullptr, IID_IBank, reinterpret_cast<void**>(&bank)));
    // Locks are counted, not merely switched on, so two of them need two LockServer(FALSE) calls.
    EXPECT_HR(S_OK, factory->LockServer(TRUE));
    EXPECT_HR(S_OK, factory->LockServer(TRUE));
    EXPECT_EQ(4, ModuleState::Get().LockCount());
    EXPECT_EQ(1u, factory->Release()) << "the module keeps its own reference";
    EXPECT_EQ(3, ModuleState::Get().LockCount()) << "which does not hold the module";

    EXPECT_EQ(0u, bank->Release());
    EXPECT_HR(S_FALSE, CanUnloadNow()) << "LockServer still holds it";

    // A class object is needed to undo the locks. Any hold on the class will do, since the locks
    // belong to the module and not to the pointer they were taken through.
    factory = ClassObject(CLSID_Bank);
    EXPECT_HR(S_OK, factory->LockServer(FALSE));
    EXPECT_HR(S_OK, factory->LockServer(FALSE));
    EXPECT_HR(S_FALSE, CanUnloadNow()) << "the class object is still held";
    factory->Release();
    EXPECT_HR(S_OK, CanUnloadNow());
}

// Eight threads may ask before the class object exists. They must agree on one address, and the
// eight references must count as one hold on the module.
TEST_F(ModuleLock, ClassObjectsAskedFromManyThreadsAreMadeOnce) {
    constexpr int kThreads = 8;
    IUnknown* seen[kThreads] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop changes it while threads start; each
        // thread writes its own element, so the array needs no lock.
        threads.emplace_back([&seen, i] {
            GetClassObject(CLSID_BankStatementService, IID_IUnknown, reinterpret_cast<void**>(&seen[i]));
        });
    }
    // The results may be read only after the joins, and a std::thread that is still joinable when
    // destroyed ends the program.
    for (std::thread& thread : threads)
        thread.join();
    for (int i = 0; i < kThreads; ++i) {
        // The threads drop the returned status, so a failed request shows up here as a null
        // element.
        ASSERT_NE(nullptr, seen[i]);
        EXPECT_EQ(seen[0], seen[i]);
    }
    EXPECT_EQ(1, ModuleState::Get().LockCount()) << "client holds on one class object count once";
    // One release for each thread's reference; the last of the eight gives up the module's single
    // lock.
    for (IUnknown* held : seen)
        held->Release();
}

} // namespace
